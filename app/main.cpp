#include "app/CommandLine.h"
#include "app/TerminationSignals.h"
#include "app/mdlMain.h"
#include "lang/mdlLang.h"
#include "platform/KeyboardLocale.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDirectory.h"
#include "platform/UserLocale.h"
#include "ui/BusyPointer.h"
#include "ui/UserGuide.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QFont>
#include <QInputMethod>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

// The user's own digit grouping and decimal mark for every count and percentage shown.
void UseSystemNumberSeparators() {
    const QLocale system = QLocale::system();
    SetNumberSeparators(
        {system.groupSeparator().toStdString(), system.decimalPoint().toStdString()});
}

// The windowing layer knows the language of the keyboard; the core asks through this.
void ProvideKeyboardLocale() {
    SetKeyboardLocaleProvider([] {
        return LocaleIdFromName(QGuiApplication::inputMethod()->locale().name().toStdString());
    });
}

// TELLBROOK_SMOKE_TEST=1 lets the package test watch the installed program come up: once
// the main window is showing, it says so, in which language and where it finds the user's
// guide, then closes the window the way a user would, so shut-down runs and the exit code
// tells whether it went cleanly.
void ArmSmokeTest() {
    if (qEnvironmentVariableIntValue("TELLBROOK_SMOKE_TEST") != 1)
        return;
    QTimer::singleShot(500, [] {
        frmMain* window = MainWindow();
        if (window == nullptr || !window->isVisible()) {
            QCoreApplication::exit(1);
            return;
        }
        std::printf("main window shown in language %d\n", static_cast<int>(Language().LocaleID()));
        std::printf("user's guide: %s\n", UserGuidePath(ProgramDirectory()).c_str());
        std::fflush(stdout);
        window->close();
    });
}

// A translator may write the template from a terminal without a desktop; with no display to
// reach, the command runs on Qt's offscreen platform rather than failing to start.
void RunOffscreenWithoutDisplay() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> languageTemplate = LanguageTemplateRequest(argc, argv);
    if (languageTemplate)
        RunOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tellbrook"));
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 8));
    InstallBusyPointer();
    if (languageTemplate)
        return WriteLanguageTemplateCommand(*languageTemplate, std::cerr);
    UseSystemNumberSeparators();
    ProvideKeyboardLocale();
    Main();
    EndOnTerminationSignals(EndSession);
    ArmSmokeTest();
    return QApplication::exec();
}
