#pragma once

#include <cstdint>
#include <string>

// The user's regional separators; English until the program sets the user's own.
struct NumberSeparators {
    std::string thousands = ",";
    std::string decimal = ".";
};

void SetNumberSeparators(NumberSeparators separators);
const NumberSeparators& CurrentNumberSeparators();

// Digits grouped by threes with the thousands separator, at least one digit: 32768 -> "32,768".
std::string FormatCount(std::int64_t value);

// value x 100 with exactly two decimals and the decimal separator, then "%": 0.5 -> "50.00%".
std::string FormatPercent(double value);
