#pragma once

#include "tests/support/FaultyDiskMount.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

// Bytes read so far, as ranges that neither overlap nor touch: start -> end. Each byte counts
// once, however many reads brought it.
class BytesRead {
public:
    // Adds [start, end); true when some of it was not there yet.
    bool Add(std::int64_t start, std::int64_t end) {
        auto next = m_ranges.upper_bound(start);
        if (next != m_ranges.begin()) {
            const auto before = std::prev(next);
            if (before->second >= end)
                return false;
            if (before->second >= start) {
                start = before->first;
                m_total -= before->second - before->first;
                next = m_ranges.erase(before);
            }
        }
        while (next != m_ranges.end() && next->first <= end) {
            end = std::max(end, next->second);
            m_total -= next->second - next->first;
            next = m_ranges.erase(next);
        }
        m_ranges.emplace(start, end);
        m_total += end - start;
        return true;
    }

    std::int64_t Total() const { return m_total; }

private:
    std::map<std::int64_t, std::int64_t> m_ranges;
    std::int64_t m_total = 0;
};

// What a rescue cost in reads, from the faulty disk's log of the reads it served.
struct ReadLogFigures {
    std::int64_t reads = 0;
    std::int64_t failed = 0;
    // Failed reads before the last read that brought bytes no read before it had: what the
    // readable data cost until all of it was out.
    std::int64_t failedBeforeComplete = 0;
    // Reads up to and including that last read.
    std::int64_t readsUntilComplete = 0;
    // Bytes some successful read brought, each counted once.
    std::int64_t bytesRead = 0;
};

ReadLogFigures FiguresOf(const std::vector<FaultyDiskMount::ServerRead>& log);
