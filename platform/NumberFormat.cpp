#include "platform/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {
NumberSeparators& Separators() {
    static NumberSeparators separators;
    return separators;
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
