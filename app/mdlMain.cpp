#include "app/mdlMain.h"

#include "lang/mdlLang.h"
#include "platform/FileSystem.h"
#include "platform/ProgramDirectory.h"
#include "settings/mdlOptions.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<frmMain> g_mainWindow;
}

void Main() {
    StartUp(ProgramDirectory());
}

void StartUp(const std::string& languageDirectory) {
    SetDefaultOptions(); // the first use of the language object creates it
    LoadOptions();

    clsLanguage& language = Language();
    language.LoadLanguage(0);
    // Never the current directory: a stray file there must not change the program.
    if (!languageDirectory.empty()) {
        language.LoadLanguageIniFromDir(languageDirectory, "Tellbro_*.lng");
        language.LoadLanguageDllFromDir(languageDirectory, "Tellbro_*.dll");
    }
    language.LocaleID(Options().LocaleID);
    StoreMessageBoxCaptions();

    g_mainWindow = new frmMain(ShutDown, LocalFileSystem());
    g_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    g_mainWindow->show();
}

void ShutDown() {
    SaveOptions();
    QCoreApplication::exit(0);
}

frmMain* MainWindow() {
    return g_mainWindow.data();
}
