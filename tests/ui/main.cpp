#include "lang/mdlLang.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_nextHandler = nullptr;

// The offscreen platform warns about every dialog it sizes; that says nothing about us.
void DropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QLatin1String("does not support propagateSizeHints")))
        g_nextHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    // Widget tests never need a display, and never touch the user's own settings nor send
    // notifications to the user's desktop (a test that wants a bus starts its own).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tellbrook-tests-have-no-bus");
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Root().c_str(), 1);

    g_nextHandler = qInstallMessageHandler(DropPlatformNoise);
    QApplication application(argc, argv);
    // The windows fetch every text from the built-in language, as after start-up.
    Language().LoadLanguage();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
