#include "tests/support/ReadLogFigures.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// Bytes read so far, as ranges that neither overlap nor touch: start -> end.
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

} // namespace

ReadLogFigures FiguresOf(const std::vector<FaultyDiskMount::ServerRead>& log) {
    ReadLogFigures figures;
    BytesRead read;
    std::int64_t failedSoFar = 0;
    for (const FaultyDiskMount::ServerRead& entry : log) {
        ++figures.reads;
        if (!entry.ok) {
            ++figures.failed;
            ++failedSoFar;
        } else if (entry.length > 0 && read.Add(entry.offset, entry.offset + entry.length)) {
            figures.failedBeforeComplete = failedSoFar;
            figures.readsUntilComplete = figures.reads;
        }
    }
    figures.bytesRead = read.Total();
    return figures;
}
