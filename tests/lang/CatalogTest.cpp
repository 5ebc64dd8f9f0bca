#include "lang/clsLanguage.h"
#include "lang/mdlLang.h"
#include "tests/lang/LanguageFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct TextCase {
    std::int32_t id;
    std::string text;
};

TEST(BuiltInTable, HoldsItsTextsAndNothingElse) {
    clsLanguage language;
    ASSERT_TRUE(language.LoadLanguage());
    const std::vector<TextCase> cases = {
        {0, "1033: English, En"},
        {1, "OK"},
        {3, ""},
        {9, ""},
        {14, "E&xit"},
        {41, "Add %1%"},
        {75, "Read %1% of %2% blocks (%3%)"},
        {84, "https://tellbrook.example.org/"},
        {92, "Error reading block %1% at %2%."},
        {94, "Error writing destination file."},
        {95, "Source and destination are the same file."},
        {96, "The list of block sizes is empty."},
        {97, "The destination lies on the source drive."},
        {87, ""},
        {103, "&Empty destination before start"},
        {-1, ""},
        {65536, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(language.LoadString(c.id), c.text);
    }
    EXPECT_EQ(language.LanguageLocaleID(), 1033);
    EXPECT_EQ(language.LanguageText(), "English");
    EXPECT_EQ(language.LanguageTextShort(), "En");
}

TEST(BuiltInTable, StartOffsetWithoutDescriptionIsRefused) {
    clsLanguage language;
    EXPECT_FALSE(language.LoadLanguage(3));
    EXPECT_FALSE(language.LoadLanguage(1)); // "OK" has no colon
    EXPECT_EQ(language.LanguageCount(), 0);
}

TEST(Catalog, EmptyCatalogGivesNothing) {
    clsLanguage language;
    EXPECT_EQ(language.LanguageCount(), 0);
    EXPECT_EQ(language.LocaleID(), 0);
    EXPECT_EQ(language.LanguageText(-1), "");
    EXPECT_EQ(language.LoadString(0), "");
    EXPECT_EQ(language.LoadStringParam(41, "x"), "");
    language.LocaleID(1033);
    EXPECT_EQ(language.LocaleID(), 0);
    EXPECT_EQ(language.LoadString(0), "");
}

TEST(Catalog, IndexesOutOfRangeGiveNothing) {
    clsLanguage language;
    language.LoadLanguage();
    EXPECT_EQ(language.LanguageText(language.LanguageCount()), "");
    EXPECT_EQ(language.LanguageLocaleID(-2), 0);
    EXPECT_EQ(language.LanguageTextShort(1), "");
    EXPECT_EQ(language.LanguageLocaleID(0), 1033);
}

class CatalogWithFiles : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& description,
                     const std::string& more = "") {
        return WriteLanguageFile(m_dir, name, "[Language]\r\n0=" + description + "\r\n" + more);
    }

    TempDir m_dir;
    clsLanguage m_language;
};

TEST_F(CatalogWithFiles, SameLocaleReplacesInPlaceAndKeepsTheCurrentIndex) {
    ASSERT_TRUE(m_language.LoadLanguage());
    ASSERT_TRUE(m_language.LoadLanguageIni(File("a.lng", "1031: Deutsch, De", "1=Erste\r\n")));
    ASSERT_TRUE(m_language.LoadLanguageIni(File("b.lng", "1036: Français, Fr")));
    ASSERT_TRUE(m_language.LoadLanguageIni(File("c.lng", "1031: Neu-Deutsch, ND", "1=Zweite\r\n")));
    EXPECT_EQ(m_language.LanguageCount(), 3);
    EXPECT_EQ(m_language.LanguageText(1), "Neu-Deutsch");
    EXPECT_EQ(m_language.LanguageText(2), "Français");
    EXPECT_EQ(m_language.LocaleID(), 1033); // a later addition never moves the selection
    m_language.LocaleID(1031);
    EXPECT_EQ(m_language.LoadString(1), "Zweite");
}

TEST_F(CatalogWithFiles, FileWithTheBuiltInLocaleTakesItsPlace) {
    m_language.LoadLanguage();
    ASSERT_TRUE(m_language.LoadLanguageIni(File("en.lng", "1033: British, UK", "1=Right\r\n")));
    EXPECT_EQ(m_language.LanguageCount(), 1);
    EXPECT_EQ(m_language.LanguageText(0), "British");
    EXPECT_EQ(m_language.LoadString(1), "Right");
    EXPECT_EQ(m_language.LoadString(2), ""); // no text falls back to the built-in table
}

TEST_F(CatalogWithFiles, SelectionFallsBackToTheFirstEntry) {
    m_language.LoadLanguage();
    m_language.LoadLanguageIni(File("de.lng", "1031: Deutsch, De"));
    m_language.LocaleID(1031);
    EXPECT_EQ(m_language.LocaleID(), 1031);
    EXPECT_EQ(m_language.LanguageText(), "Deutsch");
    m_language.SetLocaleID(3084);
    EXPECT_EQ(m_language.LocaleID(), 1033);
    m_language.LocaleID(1031 + 0x10000); // all 32 bits count
    EXPECT_EQ(m_language.LocaleID(), 1033);
}

TEST_F(CatalogWithFiles, InvalidFilesChangeNothing) {
    m_language.LoadLanguage();
    const std::vector<std::string> files = {
        File("nocolon.lng", "1031 Deutsch"),
        File("zero.lng", "Deutsch: De"),
        File("noname.lng", "1031: , De"),
        WriteLanguageFile(m_dir, "nosection.lng", "0=1031: Deutsch\r\n"),
        WriteLanguageFile(m_dir, "empty.lng", ""),
        m_dir.Path("missing.lng"),
        m_dir.Root().string(),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(m_language.LoadLanguageIni(file));
    }
    EXPECT_EQ(m_language.LanguageCount(), 1);
    EXPECT_EQ(m_language.LocaleID(), 1033);
}

TEST_F(CatalogWithFiles, TextsComeFromTheFileWithoutFallback) {
    ASSERT_TRUE(m_language.LoadLanguageIni(
        File("de.lng", "1031: Deutsch, De", "75=\"  %1% von %2%  \"\r\n")));
    EXPECT_EQ(m_language.LoadString(75), "  %1% von %2%  ");
    EXPECT_EQ(m_language.LoadString(92), "");
}

TEST_F(CatalogWithFiles, StartOffsetIsAddedToEveryId) {
    ASSERT_TRUE(m_language.LoadLanguageIni(
        WriteLanguageFile(m_dir, "o.lng",
                          "[Language]\n1000=1031: Versetzt\n1075=Gelesen\n75=Falsch\n"),
        1000));
    EXPECT_EQ(m_language.LoadString(75), "Gelesen");
    EXPECT_EQ(m_language.LoadString(0), "1031: Versetzt");
    EXPECT_EQ(m_language.LoadString(std::numeric_limits<std::int32_t>::max()), "");
}

TEST_F(CatalogWithFiles, DirectoryScanAddsMatchingFilesOnly) {
    File("Tellbro_de.lng", "1031: Deutsch, De");
    File("Tellbro_fr.LNG", "1036: Français, Fr");
    File("Tellbro_bad.lng", "no description");
    File("Other_it.lng", "1040: Italiano, It");
    File("Tellbro_es.txt", "1034: Español, Es");
    std::filesystem::create_directory(m_dir.Path("Tellbro_dir.lng"));
    m_language.LoadLanguage();
    m_language.LoadLanguageIniFromDir(m_dir.Root().string() + "/", "Tellbro_*.lng");
    std::vector<std::int32_t> found;
    for (std::int32_t i = 1; i < m_language.LanguageCount(); ++i) {
        found.push_back(m_language.LanguageLocaleID(i));
    }
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::int32_t>{1031, 1036}));
    EXPECT_EQ(m_language.LocaleID(), 1033);
}

TEST(SharedLanguage, IsOneObject) {
    EXPECT_EQ(&Language(), &Language());
}

} // namespace
