#include "platform/UserLocale.h"

#include "platform/KeyboardLocale.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

struct LocaleCase {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMessages;
    std::optional<std::string> lang;
    std::int32_t expected;
};

TEST(UserLocale, MapsTheEnvironmentLocaleToALocaleId) {
    const std::vector<LocaleCase> cases = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", 1031},
        {std::nullopt, std::nullopt, "fr_CA", 3084},
        {std::nullopt, std::nullopt, "en_US.UTF-8", 1033},
        {std::nullopt, std::nullopt, "de_AT.ISO-8859-1@euro", 3079},
        {std::nullopt, std::nullopt, "de", 1031},
        {std::nullopt, std::nullopt, "C", 1033},
        {std::nullopt, std::nullopt, "C.UTF-8", 1033},
        {std::nullopt, std::nullopt, "POSIX", 1033},
        {std::nullopt, std::nullopt, std::nullopt, 1033},
        {std::nullopt, std::nullopt, "xx_YY", 1033},
        {std::nullopt, std::nullopt, std::string(300, 'q'), 1033},
        {"fr_CA.UTF-8", "de_DE", "it_IT", 3084},
        {"", "de_DE", "it_IT", 1031},
        {std::nullopt, "", "it_IT", 1040},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.lcAll.value_or("-") + " " + c.lcMessages.value_or("-") + " " +
                     c.lang.value_or("-"));
        ScopedEnvironment environment;
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_MESSAGES", c.lcMessages);
        environment.Set("LANG", c.lang);
        EXPECT_EQ(UserDefaultLocaleId(), c.expected);
    }
}

TEST(UserLocale, NumberSymbolsFollowTheNumericLocale) {
    const struct {
        std::optional<std::string> lcAll;
        std::optional<std::string> lcNumeric;
        std::optional<std::string> lang;
        const char* grouping;
        const char* decimal;
    } cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", ".", ","},
        {std::nullopt, std::nullopt, "en_US.UTF-8", ",", "."},
        {std::nullopt, std::nullopt, "it_IT", ".", ","},
        {std::nullopt, std::nullopt, "de_CH.UTF-8", "’", "."},
        {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", ".", ","},
        {"en_US.UTF-8", "de_DE.UTF-8", std::nullopt, ",", "."},
        {std::nullopt, std::nullopt, "C.UTF-8", ",", "."},
        {std::nullopt, std::nullopt, std::nullopt, ",", "."},
        {std::nullopt, std::nullopt, std::string(300, 'q'), ",", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcAll.value_or("-") + " " + c.lcNumeric.value_or("-") + " " +
                     c.lang.value_or("-"));
        ScopedEnvironment environment;
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_NUMERIC", c.lcNumeric);
        environment.Set("LANG", c.lang);
        const NumberSymbols symbols = UserNumberSymbols();
        EXPECT_EQ(symbols.grouping, c.grouping);
        EXPECT_EQ(symbols.decimal, c.decimal);
    }
}

TEST(KeyboardLocale, ProviderGivesTheLow16BitsAsASignedNumber) {
    ScopedEnvironment environment;
    environment.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(KeyboardLocaleId(), 1031);
    SetKeyboardLocaleProvider([] { return 1036; });
    EXPECT_EQ(KeyboardLocaleId(), 1036);
    SetKeyboardLocaleProvider([] { return 0x00050409; });
    EXPECT_EQ(KeyboardLocaleId(), 0x0409);
    SetKeyboardLocaleProvider([] { return 0x8409; });
    EXPECT_EQ(KeyboardLocaleId(), 0x8409 - 0x10000);
    SetKeyboardLocaleProvider({});
    EXPECT_EQ(KeyboardLocaleId(), 1031);
}

} // namespace
