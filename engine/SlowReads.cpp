#include "engine/SlowReads.h"

#include <algorithm>

void SlowReads::Add(ByteRange block) {
    if (block.length <= 0)
        return;
    // The ranges the block touches merge with it.
    auto first = std::ranges::lower_bound(m_ranges, block.start, {}, &ByteRange::End);
    auto last = first;
    std::int64_t start = block.start;
    std::int64_t end = block.End();
    for (; last != m_ranges.end() && last->start <= end; ++last) {
        start = std::min(start, last->start);
        end = std::max(end, last->End());
    }
    first = m_ranges.erase(first, last);
    m_ranges.insert(first, {start, end - start});
}

bool SlowReads::Holds(std::int64_t offset) const {
    return Covers({offset, 1});
}

bool SlowReads::Covers(ByteRange range) const {
    if (range.length <= 0)
        return true;
    const auto holding = std::ranges::upper_bound(m_ranges, range.start, {}, &ByteRange::End);
    return holding != m_ranges.end() && holding->start <= range.start &&
           range.End() <= holding->End();
}
