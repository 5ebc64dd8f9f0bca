/*
 * Reduces byte ranges to fewer, longer ones, either by sorting a whole set and sweeping it once or
 * by growing the last range as new ones arrive.
 */
#include "filesystems/RangeUnion.h"

#include <algorithm>

std::vector<ByteRange> UniteRanges(std::vector<ByteRange> ranges, std::int64_t gap) {
    std::erase_if(ranges, [](const ByteRange& range) { return range.length <= 0; });
    std::ranges::sort(ranges, {}, &ByteRange::start);
    std::vector<ByteRange> united;
    for (const ByteRange& range : ranges) {
        if (!united.empty() && range.start <= united.back().End() + gap) {
            // The further end wins, because a range may lie inside the last one: 0 to 100 followed
            // by 10 to 20 stays 0 to 100.
            united.back().length = std::max(united.back().End(), range.End()) - united.back().start;
            continue;
        }
        united.push_back(range);
    }
    return united;
}

void AppendRange(std::vector<ByteRange>& ranges, ByteRange range) {
    if (range.length <= 0)
        return;
    if (!ranges.empty() && ranges.back().End() == range.start) {
        ranges.back().length += range.length;
        return;
    }
    ranges.push_back(range);
}
