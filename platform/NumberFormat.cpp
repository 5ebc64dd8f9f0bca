/*
 * Formats counts, percentages and byte amounts for people to read. The formatters share one
 * process-wide set of separators, which has no lock: set it while no other thread is formatting.
 * Numbers are first written with plain digits and a point, and the user's separators are put in
 * afterwards.
 */
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {
NumberSeparators& Separators() {
    static NumberSeparators separators;
    return separators;
}

// The index is the number of divisions by 1000, so the order matters, and the array's size also
// ends the loop in FormatBytes.
constexpr std::array<const char*, 7> EnglishUnits = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};

// unit must be below 7: the fallback is indexed without a check.
std::string UnitName(const std::vector<std::string>& units, std::size_t unit) {
    return unit < units.size() ? units[unit] : EnglishUnits[unit];
}

} // namespace

void SetNumberSeparators(NumberSeparators separators) {
    Separators() = std::move(separators);
}

const NumberSeparators& CurrentNumberSeparators() {
    return Separators();
}

std::string FormatCount(std::int64_t value) {
    // Built from the unsigned magnitude so that the most negative value formats too.
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: "32768" gets one at i
        // = 2, with 3 left. Without i > 0, "123" would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += Separators().thousands;
        text += digits[i];
    }
    return text;
}

std::string FormatPercent(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value * 100.0);
    std::string text = buffer;
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, Separators().decimal);
    return text + "%";
}

std::string FormatBytes(double bytes, const std::vector<std::string>& units) {
    bytes = std::max(bytes, 0.0);
    // Anything lower rounds to at most 999; 999.5 itself goes on and becomes "1.00 kB".
    if (bytes < 999.5)
        return std::to_string(static_cast<long long>(std::lround(bytes))) + " " +
               UnitName(units, 0);
    std::size_t unit = 0;
    // Rounded to three digits a value must stay below 1000, or take the next unit.
    while (unit + 1 < EnglishUnits.size() && bytes >= 999.5) {
        // 999,600 bytes become 999.6 kB, which would round to 1000, so a second division gives
        // "1.00 MB".
        bytes /= 1000.0;
        ++unit;
    }
    // The limits lie where rounding would add a digit: 9.996 with two decimals would read "10.00",
    // so it gets one and reads "10.0".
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
    // Runs of blanks count as one; a blank text gives an empty list, and FormatBytes then uses the
    // English names.
    for (std::string name; words >> name;)
        names.push_back(name);
    return names;
}
