#pragma once

#include <string>
#include <vector>

// A byte amount as people read it, in decimal units (1 kB = 1,000 bytes) with three
// significant digits and the user's decimal separator: "512 B", "12.3 MB", "1.21 GB",
// "4.70 GB". units names B, kB, MB, GB, TB, PB and EB in that order; missing names are
// taken from that English list.
std::string FormatBytes(double bytes, const std::vector<std::string>& units);

// The unit names of a language's text, which lists them separated by blanks.
std::vector<std::string> SplitUnitNames(const std::string& text);
