#include "platform/EnvironmentExpansion.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Expanded(const std::string& text) {
    std::string buffer(static_cast<std::size_t>(ExpandEnvironment(text, {})), '?');
    const std::int64_t count = ExpandEnvironment(text, buffer);
    EXPECT_EQ(count, static_cast<std::int64_t>(buffer.size()));
    EXPECT_EQ(buffer.back(), '\0');
    buffer.pop_back();
    return buffer;
}

struct ExpansionCase {
    std::string text;
    std::string expected;
};

TEST(EnvironmentExpansion, ReplacesKnownNamesWithoutCase) {
    ScopedEnvironment environment;
    environment.Set("TELLBROOK_T_A", "alpha");
    environment.Set("tellbrook_t_b", "%TELLBROOK_T_A%");
    environment.Set("TELLBROOK_T_NONE", std::nullopt);
    environment.Set("TELLBROOK_T_EMPTY", "");
    const std::vector<ExpansionCase> cases = {
        {"%TELLBROOK_T_A%", "alpha"},
        {"<%tellbrook_t_a%>", "<alpha>"},
        {"%TELLBROOK_T_B%", "%TELLBROOK_T_A%"}, // values are not expanded again
        {"%TELLBROOK_T_A%%TELLBROOK_T_A%", "alphaalpha"},
        {"%TELLBROOK_T_NONE%", "%TELLBROOK_T_NONE%"},
        {"%TELLBROOK_T_NONE%TELLBROOK_T_A%", "%TELLBROOK_T_NONEalpha"},
        {"[%TELLBROOK_T_EMPTY%]", "[]"},
        {"%1%", "%1%"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"%", "%"},
        {"%TELLBROOK_T_A", "%TELLBROOK_T_A"},
        {"", ""},
    };
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expanded(c.text), c.expected);
    }
}

TEST(EnvironmentExpansion, SmallBufferIsLeftAloneAndTheSizeReported) {
    ScopedEnvironment environment;
    environment.Set("TELLBROOK_T_A", "alpha");
    std::string buffer(5, '?');
    EXPECT_EQ(ExpandEnvironment("%TELLBROOK_T_A%!", buffer), 7);
    EXPECT_EQ(buffer, "?????");
}

} // namespace
