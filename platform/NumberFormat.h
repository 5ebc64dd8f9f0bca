#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// A byte amount as people read it, in decimal units (1 kB = 1,000 bytes) with three
// significant digits and the decimal separator: "512 B", "12.3 MB", "1.21 GB", "4.70 GB".
// units names B, kB, MB, GB, TB, PB and EB in that order, as the user's language writes
// them; missing names are taken from that English list.
std::string FormatBytes(double bytes, const std::vector<std::string>& units);

// The unit names of a language's text, which lists them separated by blanks.
std::vector<std::string> SplitUnitNames(const std::string& text);
