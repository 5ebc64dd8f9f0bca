#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <vector>

// The ranges in file order, overlapping or touching ones joined, and ranges at most gap
// apart joined with what lies between them. Empty ranges are dropped.
std::vector<ByteRange> UniteRanges(std::vector<ByteRange> ranges, std::int64_t gap = 0);

// Adds a range to ranges kept in the order they are added, joining it to the last one when
// they touch: blocks reported one by one become few ranges.
void AppendRange(std::vector<ByteRange>& ranges, ByteRange range);
