#include "app/mdlMain.h"

#include "lang/LanguageSources.h"
#include "lang/mdlLang.h"
#include "platform/ProgramDirectory.h"
#include "settings/mdlOptions.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/WindowFiles.h"
#include "ui/frmMain.h"
#include "ui/frmProcess.h"

#include <QApplication>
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

    LoadLanguageSources(Language(), languageDirectory);
    Language().LocaleID(Options().LocaleID);
    StoreMessageBoxCaptions();

    g_mainWindow = new frmMain(ShutDown, WindowFileSystem());
    g_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    g_mainWindow->show();
}

void ShutDown() {
    SaveOptions();
    QCoreApplication::exit(0);
}

void EndSession() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* process = qobject_cast<frmProcess*>(window))
            process->close();
    }
    // Every event loop ends, the modal ones too; a job on the stack returns first, once the
    // block under way is done.
    ShutDown();
}

frmMain* MainWindow() {
    return g_mainWindow.data();
}
