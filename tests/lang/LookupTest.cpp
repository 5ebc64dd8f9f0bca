#include "lang/TextExpansion.h"
#include "lang/clsLanguage.h"
#include "tests/lang/LanguageFixtures.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct ReplacementCase {
    std::string text;
    std::string param1;
    std::string param2;
    std::string param3;
    std::string expected;
};

TEST(Lookup, ReplacesEscapesThenPlaceholdersInOrder) {
    const std::vector<ReplacementCase> cases = {
        {"Add %1%", "32 KB", "", "", "Add 32 KB"},
        {"Read %1% of %2% blocks (%3%)", "10", "20", "50.00%", "Read 10 of 20 blocks (50.00%)"},
        {"A%Tab%B%CrLf%C", "", "", "", "A\tB\r\nC"},
        {"%1%/%2%", "%2%", "x", "", "x/x"},
        {"%1%/%2%", "x", "%1%", "", "x/%1%"},
        {"%1%", "%Tab%", "", "", "%Tab%"},
        {"%2%", "", "%3%", "y", "y"},
        {"%3%", "", "", "%1%%2%", "%1%%2%"},
        {"%tab% %crlf%", "", "", "", "%tab% %crlf%"},
        {"%Other% %1% %1%", "a", "", "", "%Other% a a"},
        {"%%1%%", "a", "", "", "%a%"},
        {"No percent here", "%1%", "x", "y", "No percent here"},
        {"", "a", "b", "c", ""},
    };
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceEscapesAndPlaceholders(c.text, c.param1, c.param2, c.param3), c.expected);
    }
}

// The four lookups on one language file, so the texts can hold anything.
class LookupOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.Set("TELLBROOK_TEST_WORD", "sun");
        m_environment.Set("1", std::nullopt);
        ASSERT_TRUE(m_language.LoadLanguageIni(WriteLanguageFile(m_dir, "x.lng",
                                                                 "[Language]\n"
                                                                 "0=1031: Test, T\n"
                                                                 "1=A%Tab%B %1%\n"
                                                                 "2=%tellbrook_test_word% %1%\n"
                                                                 "3=%TELLBROOK_TEST_NONE%\n")));
    }

    ScopedEnvironment m_environment;
    TempDir m_dir;
    clsLanguage m_language;
};

TEST_F(LookupOnFile, PlainLookupKeepsEscapesAndReferences) {
    EXPECT_EQ(m_language.LoadString(1), "A%Tab%B %1%");
    EXPECT_EQ(m_language.LoadString(2), "%tellbrook_test_word% %1%");
}

TEST_F(LookupOnFile, ParamLookupReplaces) {
    EXPECT_EQ(m_language.LoadStringParam(1, "x"), "A\tB x");
    EXPECT_EQ(m_language.LoadStringParam(2, "x"), "%tellbrook_test_word% x");
}

TEST_F(LookupOnFile, ExpandLookupExpandsKnownNamesWithoutCase) {
    EXPECT_EQ(m_language.LoadStringExpand(2), "sun %1%");
    EXPECT_EQ(m_language.LoadStringExpand(3), "%TELLBROOK_TEST_NONE%");
    EXPECT_EQ(m_language.LoadStringExpandParam(2, "x"), "sun x");
}

TEST_F(LookupOnFile, ExpansionRunsBeforePlaceholders) {
    m_environment.Set("1", "one");
    EXPECT_EQ(m_language.LoadStringExpandParam(1, "x"), "A\tB one");
}

TEST(Lookup, ExpandsPath) {
    TempDir dir;
    clsLanguage language;
    ASSERT_TRUE(language.LoadLanguageIni(
        WriteLanguageFile(dir, "p.lng", "[Language]\n0=1031: Test\n1=<%PATH%>\n")));
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(language.LoadStringExpand(1), "<" + std::string(path) + ">");
}

} // namespace
