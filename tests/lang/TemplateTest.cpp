#include "lang/BuiltInStrings.h"
#include "lang/clsLanguage.h"
#include "tests/lang/LanguageFixtures.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    std::vector<std::string> lines;
    std::string text(bytes.begin(), bytes.end());
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n")) {
        lines.push_back(text.substr(0, end));
        text.erase(0, end + 2);
    }
    EXPECT_EQ(text, "") << "every line ends with CR LF";
    return lines;
}

// The section line, then one line per text of the built-in table.
std::size_t TemplateLineCount() {
    std::size_t count = 1;
    for (std::int32_t id = 0; id <= 65535; ++id)
        count += BuiltInString(id) ? 1 : 0;
    return count;
}

class Template : public ::testing::Test {
protected:
    void SetUp() override {
        m_language.SetBusyHook([this](bool busy) { m_busyCalls.push_back(busy); });
    }

    TempDir m_dir;
    clsLanguage m_language;
    std::vector<bool> m_busyCalls;
};

TEST_F(Template, ReadBackGivesTheBuiltInTexts) {
    m_language.LoadLanguageIni(
        WriteLanguageFile(m_dir, "de.lng", "[Language]\n0=1031: Deutsch\n1=Gut\n"));
    const std::string path = m_dir.Path("Tellbro_en.lng");
    EXPECT_TRUE(m_language.zMakeIni(path));

    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), TemplateLineCount());
    EXPECT_EQ(lines[0], "[Language]");
    EXPECT_EQ(lines[1], "0=1033: English, En");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "103=&Empty destination before start"),
              lines.end());

    clsLanguage readBack;
    ASSERT_TRUE(readBack.LoadLanguageIni(path));
    EXPECT_EQ(readBack.LocaleID(), 1033);
    EXPECT_EQ(readBack.LanguageText(), "English");
    EXPECT_EQ(readBack.LanguageTextShort(), "En");
    for (std::int32_t id = 0; id < 200; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(readBack.LoadString(id), BuiltInString(id).value_or(""));
    }
    EXPECT_EQ(m_busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_language.LocaleID(), 1031);
}

TEST_F(Template, ReplacesAnExistingFile) {
    const std::string path = WriteLanguageFile(m_dir, "t.lng", std::string(100000, 'x'));
    m_language.zMakeIni(path);
    EXPECT_EQ(Lines(path).size(), TemplateLineCount());
}

TEST_F(Template, MissingDirectoryWritesNothingAndRestoresThePointer) {
    const std::string path = m_dir.Path("missing/t.lng");
    // The hook runs window events, which must not hide why the file could not be written.
    m_language.SetBusyHook([this](bool busy) {
        m_busyCalls.push_back(busy);
        errno = 0;
    });
    EXPECT_FALSE(m_language.zMakeIni(path));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(m_busyCalls, (std::vector<bool>{true, false}));
}

} // namespace
