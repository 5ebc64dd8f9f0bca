#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a language source says about itself in its first text, "1033: English, En".
struct LanguageDescription {
    std::int32_t LocaleID = 0;
    std::string Text;
    std::string TextShort;
};

// Reads a description; nothing when it has no colon, its locale id reads as 0 or out of
// 32-bit range, or its name is empty.
std::optional<LanguageDescription> ParseLanguageDescription(std::string_view description);
