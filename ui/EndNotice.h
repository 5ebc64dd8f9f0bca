#pragma once

class QString;
class QWidget;

// Draws attention to a job that has ended while its window is not the active one: the
// window's alert (a flashing taskbar entry, or whatever the desktop does), and a desktop
// notification through the freedesktop notification service where the session bus has
// one. Without a bus or a service nothing happens, and nothing waits.
void NoticeEnd(QWidget& window, const QString& summary, const QString& body);
