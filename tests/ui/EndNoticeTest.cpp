// A job that ends while the person looks at another window draws attention to itself: a
// notification through the freedesktop service, here on a session bus of the test's own.
#include "lang/mdlLang.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/ui/JobWindowDefaults.h"
#include "ui/frmProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Stands in for a desktop's notification daemon: answers Notify and keeps its arguments.
class NotificationService final : public QDBusVirtualObject {
public:
    // The arguments of each Notify call in order of arrival; the test empties it before each run.
    std::vector<QVariantList> calls;

    // Pure virtual in the base class, so it has to be there; it describes nothing.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt that the message was not handled here.
        if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
            message.member() != QLatin1String("Notify"))
            return false;
        calls.push_back(message.arguments());
        // The reply carries the notification's id, which the service's interface defines as an
        // unsigned 32-bit number; a plain 1 would be sent as a signed one.
        connection.send(message.createReply(QVariant::fromValue(1u)));
        return true;
    }
};

// A message bus daemon for the life of the object, with a configuration that activates
// nothing, so no real service of the machine ever starts.
class PrivateBus {
public:
    explicit PrivateBus(const TempDir& dir) {
        const std::string config = dir.Path("bus.conf");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the daemon reads it. The policy has to allow owning names, or the test
        // could not register the service.
        std::ofstream(config) << "<busconfig><type>session</type>"
                                 "<listen>unix:dir="
                              << dir.Root().string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                 "</policy></busconfig>";
        // Without forking the daemon stays this object's child process, so that the destructor's
        // kill reaches it. It prints its address on standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + QString::fromStdString(config)});
        m_daemon.setReadChannel(QProcess::StandardOutput);
        // Waits up to five seconds for the address. If the daemon does not start or stays silent,
        // the address remains empty, which the test checks for.
        if (m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.kill();
        // Waits for the process to be gone, since the directory with its socket is removed after
        // this object.
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

TEST(EndNoticeTest, AJobThatEndsUnseenSendsADesktopNotification) {
    TempDir dir;
    // Declared after dir, so the daemon ends before its directory is removed.
    PrivateBus bus(dir);
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon (package dbus-daemon) did not start";
    ScopedEnvironment environment;
    // Set before any window exists, so that a lookup of the session bus from there finds this one.
    environment.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().toStdString());
    // A named connection of the service's own, apart from the shared session bus connection.
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notification-service"));
    NotificationService service;
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                 &service));

    UseJobWindowDefaults();
    const std::string source = dir.Path("source.bin");
    const std::string destination = dir.Path("copy.bin");
    WriteBytes(source, std::vector<char>(100000, 'x'));
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "another window active" : "its own window active");
        service.calls.clear();
        // The second run must not find the first one's copy; a missing file is no error here.
        std::filesystem::remove(destination);
        FaultyFileSystem faults;
        ReadHookFileSystem files(faults);
        frmProcess window(nullptr, source, destination, {32768}, files);
        QWidget other;
        other.show();
        // Once the job runs, the person turns to the other window, or stays.
        files.beforeSourceRead = [&](int read) {
            // The cast gives both branches the type QWidget&, which the conditional expression
            // needs.
            if (read == 1)
                (elsewhere ? static_cast<QWidget&>(other) : window).activateWindow();
        };
        window.show();
        // The job counts as ended once the Cancel button bears this text; the loop gives up after
        // ten seconds.
        const QString close = QString::fromStdString(Language().LoadString(8));
        const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        QElapsedTimer waited;
        waited.start();
        while (cancel->text() != close && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        // Makes sure the windows really changed places, or stayed, since the expectations below
        // rest on it.
        ASSERT_EQ(window.isActiveWindow(), !elsewhere);
        // A notification takes a round through the bus.
        QElapsedTimer round;
        round.start();
        // An expected call ends the wait at once and may take three seconds. Silence can only be
        // waited out, so that run spends the full half second.
        while (service.calls.empty() && round.elapsed() < (elsewhere ? 3000 : 500))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        if (!elsewhere) {
            EXPECT_TRUE(service.calls.empty());
            continue;
        }
        ASSERT_EQ(service.calls.size(), 1u);
        const QVariantList& notify = service.calls.front();
        // The arguments go by position: 0 is the application's name, 2 the icon, 3 the summary, 4
        // the body and 7 the time to show it, where -1 leaves that to the service.
        ASSERT_EQ(notify.size(), 8);
        EXPECT_EQ(notify[0].toString(), "Tellbrook");
        EXPECT_EQ(notify[2].toString(), "tellbrook");
        EXPECT_EQ(notify[3].toString(), "The copy has ended.");
        // With details on, the end's summary.
        EXPECT_EQ(notify[4].toString().toStdString(),
                  "Copied to " + destination + ". Everything was copied.");
        EXPECT_EQ(notify[7].toInt(), -1);
    }
    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // Qt keeps a named connection open until it is closed by name, even when the local object is
    // gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
}

} // namespace
