#pragma once

class QString;
class QWidget;

// Draws attention to what befell a job (it ended, its drive stopped answering or came back)
// while its window is not the active one: the window's alert (a flashing taskbar entry, or
// whatever the desktop does), and a desktop notification through the freedesktop
// notification service where the session bus has one. Without a bus or a service nothing
// happens, and nothing waits.
void NoticeUnseen(QWidget& window, const QString& summary, const QString& body);
