/*
 * Turns byte ranges in any order into sorted, merged ranges with running totals, then answers
 * queries against them by binary search. The constructor does the sorting and summing; the queries
 * only read what it left and depend on its ranges being disjoint and ascending. LostIn subtracts
 * two prefix sums, while PiecesIn walks the ranges themselves.
 */
#include "filesystems/LostRanges.h"

#include <algorithm>
#include <limits>

// length must not be negative, or max - length would overflow; the methods of LostRanges test it
// first.
std::int64_t ClippedEnd(std::int64_t offset, std::int64_t length) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    return offset > max - length ? max : offset + length;
}

LostRanges::LostRanges(std::span<const ByteRange> ranges) {
    std::vector<Range> sorted;
    sorted.reserve(ranges.size());
    for (const ByteRange& range : ranges) {
        // A negative start can only come from a damaged map; what lies before the image
        // cannot belong to anything in it.
        const std::int64_t start = std::max<std::int64_t>(range.start, 0);
        // The end comes from the unclipped start, so a start of -10 with length 30 becomes [0,
        // 20), not [0, 30).
        const std::int64_t end = range.length > 0 ? ClippedEnd(range.start, range.length) : 0;
        if (end > start) {
            sorted.push_back({start, end});
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    for (const Range& range : sorted) {
        // Touching ranges are joined too: [0, 10) and [10, 20) become [0, 20). The max keeps a
        // range nested in the previous one from shortening it.
        if (!m_ranges.empty() && range.start <= m_ranges.back().end) {
            m_ranges.back().end = std::max(m_ranges.back().end, range.end);
        } else {
            m_ranges.push_back(range);
        }
    }
    m_lostBefore.reserve(m_ranges.size());
    std::int64_t total = 0;
    for (const Range& range : m_ranges) {
        m_lostBefore.push_back(total);
        total += range.end - range.start; // merged ranges within [0, INT64_MAX] sum within it
    }
}

std::int64_t LostRanges::LostBelow(std::int64_t position) const {
    // The last range that starts before position holds the only partial overlap.
    const auto after = std::partition_point(m_ranges.begin(), m_ranges.end(),
                                            [&](const Range& r) { return r.start < position; });
    if (after == m_ranges.begin()) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(after - m_ranges.begin()) - 1;
    // With ranges [10, 20) and [30, 40), position 35 gives 10 + 5 = 15; position 25 gives 0 + 10,
    // since min stops at the range's end.
    const Range& range = m_ranges[index];
    // The part of this range below position first: the sum then stays within the ranges'.
    return m_lostBefore[index] + (std::min(position, range.end) - range.start);
}

std::int64_t LostRanges::LostIn(std::int64_t offset, std::int64_t length) const {
    if (length <= 0) {
        return 0;
    }
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    const std::int64_t end = ClippedEnd(offset, length);
    return end > start ? LostBelow(end) - LostBelow(start) : 0;
}

std::vector<ByteRange> LostRanges::PiecesIn(std::int64_t offset, std::int64_t length) const {
    std::vector<ByteRange> pieces;
    if (length <= 0) {
        return pieces;
    }
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    const std::int64_t end = ClippedEnd(offset, length);
    // Disjoint ascending ranges have ascending ends as well, so the search can go by end.
    auto range = std::partition_point(m_ranges.begin(), m_ranges.end(),
                                      [&](const Range& r) { return r.end <= start; });
    for (; range != m_ranges.end() && range->start < end; ++range) {
        const std::int64_t pieceStart = std::max(range->start, start);
        const std::int64_t pieceEnd = std::min(range->end, end);
        pieces.push_back({pieceStart, pieceEnd - pieceStart});
    }
    return pieces;
}
