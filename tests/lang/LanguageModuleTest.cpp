#include "lang/clsLanguage.h"
#include "tests/lang/LanguageFixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(LanguageModule, ReadsTextsOutsideAsciiFromBothImageFormats) {
    for (const std::string module : {"Tellbro_de-64", "Tellbro_de-32"}) {
        SCOPED_TRACE(module);
        clsLanguage language;
        ASSERT_TRUE(language.LoadLanguageDll(ModulePath(module)));
        EXPECT_EQ(language.LocaleID(), 1031);
        EXPECT_EQ(language.LanguageText(), "Deutsch");
        EXPECT_EQ(language.LanguageTextShort(), "De");
        EXPECT_EQ(language.LoadString(2), "Abbrechen");
        EXPECT_EQ(language.LoadString(92), "Größe € 日本 😀");
        EXPECT_EQ(language.LoadStringParam(41, "32 KB"), "32 KB hinzufügen");
        EXPECT_EQ(language.LoadStringParam(75, "10", "20", "50.00%"),
                  "10 von 20 Blöcken gelesen (50.00%)");
        EXPECT_EQ(language.LoadString(3), "");
        EXPECT_EQ(language.LoadString(4000), "");
    }
}

TEST(LanguageModule, StartOffsetShiftsEveryId) {
    clsLanguage language;
    EXPECT_FALSE(language.LoadLanguageDll(ModulePath("Tellbro_fr-32")));
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_fr-32"), 1000));
    EXPECT_EQ(language.LanguageText(), "Français");
    EXPECT_EQ(language.LoadString(1), "D'accord");
    EXPECT_EQ(language.LoadStringParam(75, "1", "2", "3"), "Lu 1 sur 2 blocs (3)");
    EXPECT_EQ(language.LoadString(2), "");
}

TEST(LanguageModule, ModuleWithTheBuiltInLocaleReplacesItWithoutFallback) {
    clsLanguage language;
    language.LoadLanguage();
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_en-64")));
    EXPECT_EQ(language.LanguageCount(), 1);
    EXPECT_EQ(language.LanguageText(0), "English (module)");
    EXPECT_EQ(language.LoadString(1), "Okay");
    EXPECT_EQ(language.LoadString(2), "");
}

TEST(LanguageModule, LongTextIsCutWithoutSplittingACharacter) {
    clsLanguage language;
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_long-32")));
    std::string expected;
    for (int i = 0; i < 2047; ++i) {
        expected += "é";
    }
    EXPECT_EQ(language.LoadString(1), expected); // 4094 bytes; the next "é" would not fit
}

TEST(LanguageModule, NeutralLanguageOfABlockIsRead) {
    clsLanguage language;
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_two-64")));
    EXPECT_EQ(language.LocaleID(), 1040);
}

TEST(LanguageModule, FilesThatDoNotQualifyAreRefused) {
    TempDir dir;
    WriteLanguageFile(dir, "text.dll", "[Language]\n0=1031: Deutsch\n");
    WriteLanguageFile(dir, "empty.dll", "");
    std::vector<char> truncated = ReadBytes(ModulePath("Tellbro_de-64"));
    truncated.resize(truncated.size() / 2);
    WriteBytes(dir.Path("truncated.dll"), truncated);
    const std::vector<std::string> files = {
        ModulePath("Tellbro_nodesc-32"), dir.Path("text.dll"),    dir.Path("empty.dll"),
        dir.Path("truncated.dll"),       dir.Path("missing.dll"), dir.Root().string(),
    };
    clsLanguage language;
    language.LoadLanguage();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(language.LoadLanguageDll(file));
    }
    EXPECT_EQ(language.LanguageCount(), 1);
}

TEST(LanguageModule, ReplacedModuleIsReleasedAndTheNewOneRead) {
    clsLanguage language;
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_de-64")));
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_long-32")));
    ASSERT_TRUE(language.LoadLanguageDll(ModulePath("Tellbro_de-32")));
    EXPECT_EQ(language.LanguageCount(), 1);
    EXPECT_EQ(language.LanguageText(), "Deutsch");
    EXPECT_EQ(language.LoadString(2), "Abbrechen");
}

// A language file and a module dropped next to the program are found, listed, selected
// and read, with the module taking the place of a file of the same locale.
TEST(LanguageModule, StartUpOrderFindsFilesThenModules) {
    TempDir dir;
    WriteLanguageFile(dir, "Tellbro_de.lng", "[Language]\n0=1031: Deutsch (Datei), DD\n1=Datei\n");
    WriteLanguageFile(dir, "Tellbro_it.lng", "[Language]\n0=1040: Italiano, It\n1=Bene\n");
    CopyModule(dir, "Tellbro_de-64", "Tellbro_de.dll");
    CopyModule(dir, "Tellbro_fr-32", "Tellbro_fr.dll"); // offset 1000: not found at id 0
    CopyModule(dir, "Tellbro_nodesc-32", "Tellbro_x.dll");

    clsLanguage language;
    language.LoadLanguage(0);
    language.LoadLanguageIniFromDir(dir.Root().string(), "Tellbro_*.lng");
    language.LoadLanguageDllFromDir(dir.Root().string(), "Tellbro_*.dll");
    ASSERT_EQ(language.LanguageCount(), 3);
    EXPECT_EQ(language.LanguageLocaleID(0), 1033);

    language.LocaleID(1031);
    EXPECT_EQ(language.LanguageText(), "Deutsch");
    EXPECT_EQ(language.LoadString(92), "Größe € 日本 😀");
    language.LocaleID(1040);
    EXPECT_EQ(language.LoadString(1), "Bene");
}

} // namespace
