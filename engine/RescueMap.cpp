#include "engine/RescueMap.h"

#include <algorithm>

namespace {

// Erased nodes kept for reuse; marking in order frees and needs at most this many at a time.
constexpr std::size_t SpareNodesKept = 2;

} // namespace

RescueMap::RescueMap(std::int64_t length) : m_length(std::max<std::int64_t>(length, 0)) {
    if (m_length > 0)
        m_starts.emplace(0, MapStatus::NotTried);
    m_totals[TotalIndex(MapStatus::NotTried)] = m_length;
    m_cursor = m_starts.begin();
    m_spareNodes.reserve(SpareNodesKept);
}

RescueMap::RescueMap(RescueMap&& other) noexcept : RescueMap(0) {
    *this = std::move(other);
}

RescueMap& RescueMap::operator=(RescueMap&& other) noexcept {
    if (this == &other)
        return *this;
    // Iterators into the other map's tree stay valid when the tree moves, but its end() does
    // not, so the cursor starts afresh on both sides.
    m_starts = std::move(other.m_starts);
    m_length = other.m_length;
    m_totals = other.m_totals;
    m_progress = other.m_progress;
    m_cursor = m_starts.end();
    other.m_starts.clear();
    other.m_length = 0;
    other.m_totals = {};
    other.m_progress = {};
    other.m_cursor = other.m_starts.end();
    return *this;
}

bool RescueMap::Mark(std::int64_t start, std::int64_t length, MapStatus status) {
    if (start < 0 || length <= 0 || start > m_length - length)
        return false;
    const std::int64_t end = start + length;
    const Starts::iterator first = RangeContaining(start);
    // The range holding the byte just before the mark; the mark joins it when they agree.
    Starts::iterator left = m_starts.end();
    if (first->first < start)
        left = first;
    else if (first != m_starts.begin())
        left = std::prev(first);
    const bool joinsLeft = left != m_starts.end() && left->second == status;

    Starts::iterator after = first; // the first range that starts at or after end
    for (; after != m_starts.end() && after->first < end; ++after) {
        const std::int64_t covered = std::min(EndOf(after), end) - std::max(after->first, start);
        m_totals[TotalIndex(after->second)] -= covered;
    }
    m_totals[TotalIndex(status)] += length;

    // The bytes after the mark keep their status: a range that went on past end needs a
    // start of its own there, and a range that begins at end and agrees with the mark joins it.
    const Starts::iterator last = std::prev(after);
    const std::int64_t lastEnd = EndOf(last);
    if (lastEnd > end && last->second != status) {
        after = Insert(after, end, last->second);
    } else if (lastEnd == end && after != m_starts.end() && after->second == status) {
        const Starts::iterator next = std::next(after);
        Erase(after);
        after = next;
    }
    for (Starts::iterator covered = first->first < start ? std::next(first) : first;
         covered != after && covered->first < end;) {
        const Starts::iterator next = std::next(covered);
        Erase(covered);
        covered = next;
    }
    const Starts::iterator marked = joinsLeft ? left : Insert(after, start, status);
    m_cursor = after != m_starts.end() && after->first == end ? after : marked;
    return true;
}

std::vector<ByteRange> RescueMap::RangesToDo() const {
    std::vector<ByteRange> toDo;
    ForEachRange([&toDo](const MapRange& range) {
        if (range.status == MapStatus::Copied)
            return;
        if (!toDo.empty() && toDo.back().start + toDo.back().length == range.start)
            toDo.back().length += range.length;
        else
            toDo.push_back({range.start, range.length});
    });
    return toDo;
}

bool RescueMap::SetProgress(const MapProgress& progress) {
    if (progress.position < 0 || progress.position > m_length || progress.pass < 1)
        return false;
    m_progress = progress;
    return true;
}

std::size_t RescueMap::TotalIndex(MapStatus status) {
    switch (status) {
    case MapStatus::NotTried:
        return 0;
    case MapStatus::Failed:
        return 1;
    case MapStatus::NonScraped:
        return 2;
    case MapStatus::BadSector:
        return 3;
    case MapStatus::Copied:
        break;
    }
    return 4;
}

std::int64_t RescueMap::EndOf(Starts::const_iterator range) const {
    const auto next = std::next(range);
    return next == m_starts.end() ? m_length : next->first;
}

RescueMap::Starts::iterator RescueMap::RangeContaining(std::int64_t position) {
    if (m_cursor != m_starts.end() && m_cursor->first <= position) {
        const auto next = std::next(m_cursor);
        if (next == m_starts.end() || position < next->first)
            return m_cursor;
    }
    return std::prev(m_starts.upper_bound(position));
}

RescueMap::Starts::iterator RescueMap::Insert(Starts::iterator before, std::int64_t start,
                                              MapStatus status) {
    if (m_spareNodes.empty())
        return m_starts.emplace_hint(before, start, status);
    Starts::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.key() = start;
    node.mapped() = status;
    return m_starts.insert(before, std::move(node));
}

void RescueMap::Erase(Starts::iterator range) {
    if (m_spareNodes.size() < SpareNodesKept)
        m_spareNodes.push_back(m_starts.extract(range));
    else
        m_starts.erase(range);
}
