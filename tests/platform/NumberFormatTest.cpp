#include "platform/NumberFormat.h"

#include <gtest/gtest.h>
#include <limits>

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

} // namespace
