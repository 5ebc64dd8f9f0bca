/*
 * Keeps the status of each byte of a source as ranges in two stacks with a gap between them.
 * m_before runs in file order and m_after backwards, so the ranges on both sides of the gap are at
 * the backs of the vectors, and marks close to the last one move few ranges. Together they tile
 * [0, m_length) without two neighbours of equal status, and m_totals holds the bytes of each
 * status. Mark has to preserve all of this.
 */
#include "rescuemap/RescueMap.h"

#include <algorithm>
#include <optional>
#include <utility>

// A negative length is taken as 0, and a map of length 0 has no range at all, since ranges are
// never empty.
RescueMap::RescueMap(std::int64_t length) : m_length(std::max<std::int64_t>(length, 0)) {
    if (m_length > 0)
        m_after.push_back({0, m_length, MapStatus::NotTried});
    m_totals[TotalIndex(MapStatus::NotTried)] = m_length;
}

// A plain move would leave the old length and totals in other beside emptied vectors; exchanging
// them makes it a consistent map of length 0.
RescueMap::RescueMap(RescueMap&& other) noexcept
    : m_before(std::exchange(other.m_before, {})), m_after(std::exchange(other.m_after, {})),
      m_length(std::exchange(other.m_length, 0)), m_totals(std::exchange(other.m_totals, {})),
      m_progress(std::exchange(other.m_progress, {})) {}

RescueMap& RescueMap::operator=(RescueMap&& other) noexcept {
    if (this != &other) {
        m_before = std::exchange(other.m_before, {});
        m_after = std::exchange(other.m_after, {});
        m_length = std::exchange(other.m_length, 0);
        m_totals = std::exchange(other.m_totals, {});
        m_progress = std::exchange(other.m_progress, {});
    }
    return *this;
}

bool RescueMap::Mark(std::int64_t start, std::int64_t length, MapStatus status) {
    // Written as a subtraction because start + length could overflow. A length beyond the map
    // makes the right side negative, which refuses any start.
    if (start < 0 || length <= 0 || start > m_length - length)
        return false;
    const std::int64_t end = start + length;
    if (GrowsLastMark(start, end, status))
        return true;
    MoveGapTo(start);

    // Take out every range the mark touches; what of them lies outside it goes back.
    std::optional<Range> rightPart;
    // In an untried map of 100 bytes, marking 10 bytes at 20 takes out [0, 100), puts [0, 20) back
    // into m_before and keeps [30, 100) as rightPart. Only the last range touched can reach past
    // end, so one rightPart is enough.
    while (!m_after.empty() && m_after.back().start < end) {
        const Range range = m_after.back();
        m_after.pop_back();
        // Takes off just the bytes inside the mark; the parts that go back keep theirs in the
        // total.
        m_totals[TotalIndex(range.status)] -=
            std::min(range.end, end) - std::max(range.start, start);
        if (range.start < start)
            m_before.push_back({range.start, start, range.status});
        if (range.end > end)
            rightPart = Range{end, range.end, range.status};
    }
    m_totals[TotalIndex(status)] += length;

    // After the loop m_before ends exactly at start, so a range of equal status there can simply
    // be lengthened.
    if (!m_before.empty() && m_before.back().status == status)
        m_before.back().end = end;
    else
        m_before.push_back({start, end, status});
    if (rightPart)
        m_after.push_back(*rightPart);
    // rightPart is back in m_after by now, so this also joins a range of the same status that the
    // mark covered in part.
    if (!m_after.empty() && m_after.back().status == status) {
        m_before.back().end = m_after.back().end;
        m_after.pop_back();
    }
    return true;
}

// A pass reading on in file order marks each block right after the one before, with the
// same status, inside the range that follows: the mark only moves the border between them.
bool RescueMap::GrowsLastMark(std::int64_t start, std::int64_t end, MapStatus status) {
    if (m_before.empty() || m_after.empty())
        return false;
    Range& last = m_before.back();
    Range& next = m_after.back();
    // next must keep at least one byte. If the mark used it up, the range after it might have to
    // be joined, which is left to the full path in Mark. After [20, 30) above, marking 10 more
    // bytes at 30 moves the border to 40.
    if (last.status != status || last.end != start || next.start != start || next.end <= end)
        return false;
    m_totals[TotalIndex(next.status)] -= end - start;
    m_totals[TotalIndex(status)] += end - start;
    last.end = end;
    next.start = end;
    return true;
}

// offset must lie in [0, m_length); outside it the searches may find no range to return.
MapRange RescueMap::RangeAt(std::int64_t offset) const {
    const auto asMapRange = [](const Range& range) {
        return MapRange{{range.start, range.end - range.start}, range.status};
    };
    // m_before runs in file order, m_after backwards: the first range ending after offset.
    if (!m_before.empty() && m_before.back().end > offset)
        return asMapRange(*std::ranges::upper_bound(m_before, offset, {}, &Range::end));
    // Starts fall along m_after, so this finds the first one not above offset: with starts 70, 50,
    // 30 and offset 55 it is 50.
    return asMapRange(
        *std::ranges::lower_bound(m_after, offset, std::ranges::greater{}, &Range::start));
}

// Adjacent ranges are joined even when their statuses differ: failed [0, 10) and untried [10, 30)
// give one range of 30 bytes, and a copied range ends it.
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
    // A position equal to the length is valid: it stands just past the last byte. A refused
    // progress leaves the old one in place.
    if (progress.position < 0 || progress.position > m_length || progress.pass < 1)
        return false;
    m_progress = progress;
    return true;
}

// The results 0 to 4 index m_totals, so a new status needs its own number and a slot there.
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

// Afterwards the ranges ending at or before position are in m_before. One that contains position
// goes to m_after uncut, for Mark to split: with [20, 30) and position 25 it is at the back of
// m_after. At most one of the two loops moves anything.
void RescueMap::MoveGapTo(std::int64_t position) {
    while (!m_before.empty() && m_before.back().end > position) {
        m_after.push_back(m_before.back());
        m_before.pop_back();
    }
    while (!m_after.empty() && m_after.back().end <= position) {
        m_before.push_back(m_after.back());
        m_after.pop_back();
    }
}
