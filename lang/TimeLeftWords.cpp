#include "lang/TimeLeftWords.h"

#include "lang/TextExpansion.h"
#include "lang/clsLanguage.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int PatternRange = 313; // "about %1%–%2% %3%"
constexpr int PatternOne = 314;   // "about %1% %2%"
constexpr int UnitNames = 315;    // "s min h d"

struct Unit {
    std::int64_t seconds;
    const char* english;
};
constexpr std::array<Unit, 4> Units = {{{1, "s"}, {60, "min"}, {3600, "h"}, {86400, "d"}}};

// Below this many of a unit the next smaller one is taken: "about 50–70 min", not "about 1–2 h".
constexpr std::int64_t FewestOfAUnit = 2;

} // namespace

TimeLeftWords::TimeLeftWords(const clsLanguage& language)
    : m_rangePattern(language.LoadString(PatternRange)),
      m_onePattern(language.LoadString(PatternOne)),
      m_units(SplitUnitNames(language.LoadString(UnitNames))) {}

std::string TimeLeftWords::Span(double fewestSeconds, double mostSeconds) const {
    fewestSeconds = std::max(fewestSeconds, 0.0);
    mostSeconds = std::max(mostSeconds, fewestSeconds);
    std::size_t unit = Units.size() - 1;
    while (unit > 0 && mostSeconds < static_cast<double>(FewestOfAUnit * Units[unit].seconds))
        --unit;
    const auto size = static_cast<double>(Units[unit].seconds);
    const auto fewest = static_cast<std::int64_t>(std::floor(fewestSeconds / size));
    const auto most = static_cast<std::int64_t>(std::ceil(mostSeconds / size));
    const std::string name = unit < m_units.size() ? m_units[unit] : Units[unit].english;
    if (fewest == most)
        return ReplaceEscapesAndPlaceholders(m_onePattern, FormatCount(most), name, "");
    return ReplaceEscapesAndPlaceholders(m_rangePattern, FormatCount(fewest), FormatCount(most),
                                         name);
}
