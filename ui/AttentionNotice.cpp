#include "ui/AttentionNotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace {

const QString BusName = QStringLiteral("tellbrook-notifications");

// The session bus's address: the one the session names, else the bus of the user's
// runtime directory where one runs. Never the D-Bus library's last resort, which starts a
// bus program of its own (dbus-launch) where there is none.
QString SessionBusAddress() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString userBus = runtime + QStringLiteral("/bus");
    if (address.isEmpty() && !runtime.isEmpty() && QFileInfo(userBus).exists())
        address = QStringLiteral("unix:path=") + userBus;
    return address;
}

// A connection of its own, made at the first notice: the session bus may come up later
// than the program, so a failed attempt is not kept.
QDBusConnection SessionBus() {
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return QDBusConnection(BusName);
    QDBusConnection bus = QDBusConnection::connectToBus(address, BusName);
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

void NoticeUnseen(QWidget& window, const QString& summary, const QString& body) {
    if (window.isActiveWindow())
        return;
    QApplication::alert(&window);
    NotifyDesktop(summary, body);
}
