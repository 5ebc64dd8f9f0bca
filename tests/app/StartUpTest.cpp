// Start-up and shut-down of the whole program, in-process: options from the store,
// languages from the program's directory, and what is saved at the end.
#include "app/mdlMain.h"
#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "settings/mdlRegistry.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Language files have to be written before Start, since StartUp is handed the directory they lie
// in. What was saved is checked only after Close. One test may call Start and Close twice to play
// a restart, because both run in the same process.
class StartUpTest : public testing::Test {
protected:
    ConfigHome config;
    TempDir programDir;

    void WriteLanguageFile(const std::string& name, const std::string& lines) {
        std::ofstream(programDir.Path(name)) << "[Language]\n" << lines;
    }

    frmMain& Start() {
        StartUp(programDir.Root().string());
        EXPECT_NE(MainWindow(), nullptr);
        return *MainWindow();
    }

    // Closes the main window as the close box does; it deletes itself.
    void Close() {
        MainWindow()->close();
        // The window's deletion is a posted DeferredDelete event, and no event loop runs here to
        // deliver it. Sending it by hand makes sure the old window is gone before the next Start
        // or the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A box that is not found reads as empty text, while ButtonText needs its button to exist.
    QString Text(const char* name) {
        auto* box = MainWindow()->findChild<QLineEdit*>(QLatin1String(name));
        return box ? box->text() : QString();
    }
    QString ButtonText(const char* name) {
        return MainWindow()->findChild<QPushButton*>(QLatin1String(name))->text();
    }
};

TEST_F(StartUpTest, FirstStartUsesDefaultsAndTheUsersLanguage) {
    ScopedEnvironment locale;
    // LC_ALL overrides the other locale variables, so the machine's own settings cannot change
    // which language is picked. Entry 0 of the file carries the ID 1031 that is expected below.
    locale.Set("LC_ALL", "de_DE.UTF-8");
    WriteLanguageFile("Tellbro_de.lng", "0=1031: Deutsch, De\n53=&Starten...\n");
    frmMain& window = Start();
    EXPECT_TRUE(Text("txtFrom").isEmpty());
    EXPECT_TRUE(Text("txtTo").isEmpty());
    // Both paths are empty on a first start, and the button is disabled with them.
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdProcess"))->isEnabled());
    EXPECT_EQ(Options().LocaleID, 1031);
    EXPECT_EQ(ButtonText("cmdProcess"), "&Starten...");
    EXPECT_EQ(window.windowTitle(), "Tellbrook");
    Close();
}

TEST_F(StartUpTest, PathsAndLanguageSurviveARestart) {
    WriteLanguageFile("Tellbro_de.lng", "0=1031: Deutsch, De\n53=&Starten...\n");
    Start();
    MainWindow()->findChild<QLineEdit*>(QStringLiteral("txtFrom"))->setText("/dev/sr0");
    MainWindow()->findChild<QLineEdit*>(QStringLiteral("txtTo"))->setText("/tmp/disc image.iso");
    Options().LocaleID = 1031; // as the language command leaves it
    Close();

    // Clears the options held in memory, so that the values checked after the second Start can
    // only have come from the store.
    Options() = OptionSet{};
    Start();
    EXPECT_EQ(Text("txtFrom"), "/dev/sr0");
    EXPECT_EQ(Text("txtTo"), "/tmp/disc image.iso");
    EXPECT_EQ(ButtonText("cmdProcess"), "&Starten...");
    Close();
}

TEST_F(StartUpTest, AStoredLanguageThatNoSourceHasIsSavedBackUnchanged) {
    SetRegistryLong(OptionsKey, "LocaleID", 1049);
    Start();
    EXPECT_EQ(Language().LocaleID(), Language().LanguageLocaleID(0)) << "falls back to the first";
    EXPECT_EQ(ButtonText("cmdProcess"), "&Process...");
    Close();
    // The fallback changes the language in use but not the stored choice. The default of 0 would
    // show up here if the entry had been lost.
    EXPECT_EQ(GetRegistryLong(OptionsKey, "LocaleID", 0, false), 1049);
}

TEST_F(StartUpTest, OnlyFilesOfThePatternBesideTheProgramAreLanguages) {
    // This file has the ID 1033 and replaces the button's text. The French one differs in its
    // name's prefix, and that alone must keep 1036 out of the list.
    WriteLanguageFile("Tellbro_en.lng", "0=1033: English (ours), En\n53=&Rescue...\n");
    WriteLanguageFile("Other_fr.lng", "0=1036: Français, Fr\n");
    Start();
    EXPECT_EQ(ButtonText("cmdProcess"), "&Rescue...") << "a file overrides the built-in English";
    bool french = false;
    for (int i = 0; i < Language().LanguageCount(); ++i)
        french = french || Language().LanguageLocaleID(i) == 1036;
    EXPECT_FALSE(french);
    Close();
}

} // namespace
