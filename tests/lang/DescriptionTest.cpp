#include "lang/LanguageDescription.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct DescriptionCase {
    std::string text;
    bool valid;
    std::int32_t localeId;
    std::string name;
    std::string shortName;
};

TEST(LanguageDescription, ReadsLocaleNameAndShortName) {
    const std::vector<DescriptionCase> cases = {
        {"1033: English, En", true, 1033, "English", "En"},
        {"1033:English", true, 1033, "English", ""},
        {"  1031  :  Deutsch  ,  De  ", true, 1031, "Deutsch", "De"},
        {"1033: English, En, US", true, 1033, "English", "En, US"},
        {"10 33: Spaced digits", true, 1033, "Spaced digits", ""},
        {"1031abc: Trailing letters", true, 1031, "Trailing letters", ""},
        {"1031.6: Rounded", true, 1032, "Rounded", ""},
        {"1030.5: Half to even", true, 1030, "Half to even", ""},
        {"-5: Negative", true, -5, "Negative", ""},
        {"1e3: Exponent", true, 1000, "Exponent", ""},
        {"1031: Deutsch:Schweiz, De", true, 1031, "Deutsch:Schweiz", "De"},
        {"1033 English, En", false, 0, "", ""},
        {"abc: Letters", false, 0, "", ""},
        {"0: Zero", false, 0, "", ""},
        {": No number", false, 0, "", ""},
        {"1033:   , En", false, 0, "", ""},
        {"1033:", false, 0, "", ""},
        {"99999999999: Too large", false, 0, "", ""},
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

} // namespace
