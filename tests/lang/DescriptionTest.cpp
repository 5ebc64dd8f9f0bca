#include "lang/LanguageDescription.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct DescriptionCase {
    std::string text;
    bool valid;
    std::int32_t localeId;
    std::string name;
    std::string shortName;
};

void ExpectEveryDescriptionRead() {
    const std::vector<DescriptionCase> cases = {
        {"1033: English, En", true, 1033, "English", "En"},
        {"1033:English", true, 1033, "English", ""},
        {"  1031  :  Deutsch  ,  De  ", true, 1031, "Deutsch", "De"},
        {"1033: English, En, US", true, 1033, "English", "En, US"},
        {"10 33: Spaced digits", true, 1033, "Spaced digits", ""},
        {"1031abc: Trailing letters", true, 1031, "Trailing letters", ""},
        {"1031.6: Rounded", true, 1032, "Rounded", ""},
        {"1030.5: Half to even", true, 1030, "Half to even", ""},
        {"1.0316e3: Point and exponent", true, 1032, "Point and exponent", ""},
        {"+1031: Plus sign", true, 1031, "Plus sign", ""},
        {"-5: Negative", true, -5, "Negative", ""},
        {"1e3: Exponent", true, 1000, "Exponent", ""},
        {"1031,6: Comma ends the number", true, 1031, "Comma ends the number", ""},
        {"1031: Deutsch:Schweiz, De", true, 1031, "Deutsch:Schweiz", "De"},
        {"1033 English, En", false, 0, "", ""},
        {"abc: Letters", false, 0, "", ""},
        {"0: Zero", false, 0, "", ""},
        {": No number", false, 0, "", ""},
        {"+: Sign alone", false, 0, "", ""},
        {"1033:   , En", false, 0, "", ""},
        {"1033:", false, 0, "", ""},
        {"99999999999: Too large", false, 0, "", ""},
        {"1e400: Beyond any number", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseLanguageDescription(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(parsed->LocaleID, c.localeId);
            EXPECT_EQ(parsed->Text, c.name);
            EXPECT_EQ(parsed->TextShort, c.shortName);
        }
    }
}

// The numeric part of a German locale, whose decimal mark is a comma, for as long as it
// lives. Where the system has no such locale installed, one is made from the system's
// locale sources in a temporary folder.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : m_old(std::setlocale(LC_NUMERIC, nullptr)) {
        if (std::setlocale(LC_NUMERIC, Name) == nullptr) {
            const std::string made = m_dir.Path(Name);
            const std::string command =
                "localedef -c -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
            [[maybe_unused]] const int ignored = std::system(command.c_str());
            m_environment.Set("LOCPATH", m_dir.Root().string());
            std::setlocale(LC_NUMERIC, Name);
        }
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Active() const { return std::string(std::localeconv()->decimal_point) == ","; }

private:
    static constexpr const char* Name = "de_DE.UTF-8";
    TempDir m_dir;
    ScopedEnvironment m_environment;
    std::string m_old;
};

TEST(LanguageDescription, ReadsLocaleNameAndShortName) {
    ExpectEveryDescriptionRead();
}

// The program runs under the user's own numeric locale.
TEST(LanguageDescription, ReadsTheSameWhereTheDecimalMarkIsAComma) {
    CommaDecimalLocale german;
    ASSERT_TRUE(german.Active()) << "no German locale: scripts/install-deps.sh installs the "
                                    "locales package, from which the test makes one";
    ExpectEveryDescriptionRead();
}

} // namespace
