#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <span>
#include <vector>

// The bytes of an image that were not rescued, sorted and merged once so that the
// lost part of any span is found by binary search.
//
// Invariants:
//   - ranges are half-open [start, end), ascending, non-empty, and never overlap or touch;
//   - every range lies in [0, INT64_MAX]; input beyond that is clipped, empty input dropped;
//   - m_lostBefore[i] is the number of lost bytes before m_ranges[i].start.
class LostRanges {
public:
    explicit LostRanges(std::span<const ByteRange> ranges);

    // Bytes of [offset, offset + length) that are lost; O(log n).
    std::int64_t LostIn(std::int64_t offset, std::int64_t length) const;

    // The lost parts of [offset, offset + length), in ascending order.
    std::vector<ByteRange> PiecesIn(std::int64_t offset, std::int64_t length) const;

private:
    struct Range {
        std::int64_t start;
        std::int64_t end;
    };

    // Lost bytes below position (a prefix sum over the ranges).
    std::int64_t LostBelow(std::int64_t position) const;

    std::vector<Range> m_ranges;
    std::vector<std::int64_t> m_lostBefore;
};

// The end of [offset, offset + length), clipped to INT64_MAX instead of overflowing.
std::int64_t ClippedEnd(std::int64_t offset, std::int64_t length);
