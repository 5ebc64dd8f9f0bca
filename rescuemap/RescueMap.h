#pragma once

#include "rescuemap/ByteRange.h"

#include <array>
#include <cstdint>
#include <vector>

// What is known of a range of the source. The values are the characters that stand for them
// in a map file, the same as GNU ddrescue's.
enum class MapStatus : char {
    NotTried = '?',   // not read yet
    Failed = '*',     // failed at a block size larger than the plan's last; a later pass retries
    NonScraped = '/', // failed and not yet read sector by sector (only ddrescue writes it)
    BadSector = '-',  // failed at the plan's last block size
    Copied = '+',     // read and written to the destination
};

// What the program that saved the map was doing: the status line's character.
enum class MapPhase : char {
    Copying = '?',
    Trimming = '*',
    Scraping = '/',
    Retrying = '-',
    Filling = 'F',
    Generating = 'G',
    Finished = '+',
};

// The map's status line: where the work was and in which pass of its phase.
struct MapProgress {
    std::int64_t position = 0;
    MapPhase phase = MapPhase::Copying;
    std::int32_t pass = 1;

    bool operator==(const MapProgress&) const = default;
};

// A range of the map and what is known of its bytes.
struct MapRange : ByteRange {
    MapStatus status = MapStatus::NotTried;

    friend bool operator==(const MapRange&, const MapRange&) = default;
};

// The rescue map of one source: which of its bytes were copied, which failed and which were
// not tried yet. Positions are 0-based byte offsets, as in the map file.
//
// Invariants:
//   - the ranges tile [0, Length()): the first starts at 0, each starts where the one before
//     ends, the last ends at Length(); a source of length 0 has no range;
//   - every range is at least one byte long;
//   - neighbouring ranges never have the same status (marking merges them);
//   - Total(s) is the sum of the lengths of the ranges with status s;
//   - 0 <= Progress().position <= Length() and Progress().pass >= 1.
//
// Storage grows with the number of ranges, not with the length of the source. The ranges sit
// in two arrays on either side of the place of the last mark, so that a mark next to the one
// before (the blocks of a pass, in file order or backwards) costs O(1) without allocating;
// a mark elsewhere first moves the ranges between it and the last one across.
class RescueMap {
public:
    // A map of a source of length bytes (0 when negative) that was not tried at all.
    explicit RescueMap(std::int64_t length);
    RescueMap(const RescueMap&) = default;
    RescueMap& operator=(const RescueMap&) = default;
    // The map moved from is left empty, of length 0.
    RescueMap(RescueMap&& other) noexcept;
    RescueMap& operator=(RescueMap&& other) noexcept;

    std::int64_t Length() const { return m_length; }
    std::size_t RangeCount() const { return m_before.size() + m_after.size(); }
    std::int64_t Total(MapStatus status) const { return m_totals[TotalIndex(status)]; }

    // Gives the bytes [start, start + length) the status. False, with the map unchanged, when
    // the range is empty or does not lie inside the source.
    bool Mark(std::int64_t start, std::int64_t length, MapStatus status);

    // The range that holds the byte at offset, which lies inside the source; O(log ranges).
    MapRange RangeAt(std::int64_t offset) const;

    // The ranges that are still to be copied (every status but Copied), neighbours joined,
    // in file order.
    std::vector<ByteRange> RangesToDo() const;

    // Calls visit(const MapRange&) for every range in file order.
    template <typename Visitor> void ForEachRange(Visitor&& visit) const {
        for (const Range& range : m_before)
            visit(MapRange{{range.start, range.end - range.start}, range.status});
        for (auto range = m_after.rbegin(); range != m_after.rend(); ++range)
            visit(MapRange{{range->start, range->end - range->start}, range->status});
    }

    const MapProgress& Progress() const { return m_progress; }
    // False, with the progress unchanged, when it breaks the invariants.
    bool SetProgress(const MapProgress& progress);

private:
    struct Range {
        std::int64_t start;
        std::int64_t end; // one past the last byte
        MapStatus status;
    };

    static std::size_t TotalIndex(MapStatus status);
    // Marks [start, end) in O(1) when it extends the range before the gap into the one after
    // it; false, with nothing changed, otherwise.
    bool GrowsLastMark(std::int64_t start, std::int64_t end, MapStatus status);
    // Moves ranges across so that those ending at or before position are in m_before and the
    // one holding position is m_after.back().
    void MoveGapTo(std::int64_t position);

    std::vector<Range> m_before; // the ranges before the gap, in file order
    std::vector<Range> m_after;  // the ranges after it, last first: back() is the nearest
    std::int64_t m_length;
    std::array<std::int64_t, 5> m_totals{};
    MapProgress m_progress;
};
