#include "ui/EndNotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace {

const QString BusName = QStringLiteral("tellbrook-notifications");

// A connection of its own, made at the first notice: the session bus may come up later
// than the program, so a failed attempt is not kept. The address is read anew each time
// (the D-Bus library reads it once per process).
QDBusConnection SessionBus() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, BusName)
                              : QDBusConnection::connectToBus(address, BusName);
    if (!bus.isConnected())
        QDBusConnection::disconnectFromBus(BusName);
    return bus;
}

void NotifyDesktop(const QString& summary, const QString& body) {
    QDBusConnection bus = SessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tellbrook")}};
    notify << QStringLiteral("Tellbrook") << 0u << QStringLiteral("tellbrook") << summary << body
           << QStringList() << hints << -1;
    // Sent without waiting for the answer: a desktop without the service answers with an
    // error nobody needs to read.
    bus.send(notify);
}

} // namespace

void NoticeEnd(QWidget& window, const QString& summary, const QString& body) {
    if (window.isActiveWindow())
        return;
    QApplication::alert(&window);
    NotifyDesktop(summary, body);
}
