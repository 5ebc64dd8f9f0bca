#include "platform/NumberFormat.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(NumberFormatTest, FormatsWithTheGivenSeparators) {
    const NumberSeparators english;
    const NumberSeparators german{".", ","};
    const NumberSeparators french{"\u202F", ","};
    const struct {
        NumberSeparators separators;
        std::int64_t count;
        std::string countText;
        double fraction;
        std::string percentText;
    } cases[] = {
        {english, 0, "0", 0.0, "0.00%"},
        {english, 999, "999", 1.0, "100.00%"},
        {english, 32768, "32,768", 0.5, "50.00%"},
        {english, 1234567, "1,234,567", 0.00512, "0.51%"},
        {english, -1234, "-1,234", 0.75, "75.00%"},
        {english, std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808", 0.0,
         "0.00%"},
        {german, 32768, "32.768", 0.5, "50,00%"},
        {french, 1099511627776, "1\u202F099\u202F511\u202F627\u202F776", 0.9949, "99,49%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countText);
        SetNumberSeparators(c.separators);
        EXPECT_EQ(FormatCount(c.count), c.countText);
        EXPECT_EQ(FormatPercent(c.fraction), c.percentText);
    }
    SetNumberSeparators(english);
}

TEST(FormatBytesTest, ThreeSignificantDigitsInDecimalUnitsWithTheUsersSeparator) {
    struct Case {
        double bytes;
        std::string english;
        std::string french; // with a decimal comma and the units of the French texts
    };
    const std::vector<Case> cases = {
        {0, "0 B", "0 o"},
        {999, "999 B", "999 o"},
        {999.5, "1.00 kB", "1,00 ko"},
        {12345, "12.3 kB", "12,3 ko"},
        {999499, "999 kB", "999 ko"},
        {999500, "1.00 MB", "1,00 Mo"}, // rounding up must not show "1000 kB"
        {1.21e9, "1.21 GB", "1,21 Go"},
        {4.7e9, "4.70 GB", "4,70 Go"},
        {static_cast<double>(INT64_MAX), "9.22 EB", "9,22 Eo"},
        {-5, "0 B", "0 o"},
    };
    const std::vector<std::string> french = SplitUnitNames("o ko Mo Go To Po Eo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        SetNumberSeparators({",", "."});
        EXPECT_EQ(FormatBytes(c.bytes, {}), c.english);
        SetNumberSeparators({".", ","});
        EXPECT_EQ(FormatBytes(c.bytes, french), c.french);
    }
    SetNumberSeparators({",", "."});
    // A language that names fewer units keeps the English names of the others.
    EXPECT_EQ(FormatBytes(4.7e9, SplitUnitNames("o ko")), "4.70 GB");
}

} // namespace
