#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The program's own English texts by id; nothing for an id the table lacks.
std::optional<std::string_view> BuiltInString(std::int32_t id);
