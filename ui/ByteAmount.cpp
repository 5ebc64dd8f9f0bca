#include "ui/ByteAmount.h"

#include "platform/NumberFormat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

constexpr std::array<const char*, 7> EnglishUnits = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};

std::string UnitName(const std::vector<std::string>& units, std::size_t unit) {
    return unit < units.size() ? units[unit] : EnglishUnits[unit];
}

} // namespace

std::string FormatBytes(double bytes, const std::vector<std::string>& units) {
    bytes = std::max(bytes, 0.0);
    if (bytes < 999.5)
        return std::to_string(static_cast<long long>(std::lround(bytes))) + " " +
               UnitName(units, 0);
    std::size_t unit = 0;
    // Rounded to three digits a value must stay below 1000, or take the next unit.
    while (unit + 1 < EnglishUnits.size() && bytes >= 999.5) {
        bytes /= 1000.0;
        ++unit;
    }
    const int decimals = bytes < 9.995 ? 2 : bytes < 99.95 ? 1 : 0;
    std::array<char, 32> digits{};
    std::snprintf(digits.data(), digits.size(), "%.*f", decimals, bytes);
    std::string text = digits.data();
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, CurrentNumberSeparators().decimal);
    return text + " " + UnitName(units, unit);
}

std::vector<std::string> SplitUnitNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream words(text);
    for (std::string name; words >> name;)
        names.push_back(name);
    return names;
}
