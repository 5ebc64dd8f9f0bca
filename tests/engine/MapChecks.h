#pragma once

#include "rescuemap/RescueMap.h"
#include "tests/support/FaultyDiskMount.h"

#include <algorithm>
#include <string>
#include <vector>

// What a test holds a rescue map to: the ranges it calls copied are on the destination, and
// a job that resumes from it never reads them again.

inline std::vector<ByteRange> CopiedRanges(const RescueMap& map) {
    std::vector<ByteRange> copied;
    map.ForEachRange([&copied](const MapRange& range) {
        if (range.status == MapStatus::Copied)
            copied.push_back({range.start, range.length});
    });
    return copied;
}

// The starts of the copied ranges whose bytes the destination does not hold as the source
// has them.
inline std::vector<std::int64_t> CopiedButNotHeld(const std::vector<ByteRange>& copied,
                                                  const std::vector<char>& source,
                                                  const std::vector<char>& destination) {
    std::vector<std::int64_t> starts;
    for (const ByteRange& range : copied) {
        const auto end = static_cast<std::size_t>(range.start + range.length);
        const auto start = static_cast<std::size_t>(range.start);
        if (end > destination.size() || end > source.size() ||
            !std::equal(source.begin() + start, source.begin() + end, destination.begin() + start))
            starts.push_back(range.start);
    }
    return starts;
}

// The reads the faulty disk served from its read number `from` on that touch a sector every
// byte of which lies in a copied range, as "offset+length" words: none when whatever read the
// disk meanwhile left them alone. A block that ends inside a sector (a plan of 5000-byte
// blocks) cannot be read without the rest of its sector; only whole sectors count.
inline std::vector<std::string> ReadsOfCopiedBytes(const FaultyDiskMount& disk, std::size_t from,
                                                   const std::vector<ByteRange>& copied) {
    constexpr std::int64_t Sector = 512;
    std::vector<std::string> reads;
    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    for (std::size_t i = from; i < log.size(); ++i) {
        for (const ByteRange& range : copied) {
            const std::int64_t start = (range.start + Sector - 1) / Sector * Sector;
            const std::int64_t end = range.End() / Sector * Sector;
            if (log[i].offset < end && start < log[i].offset + log[i].length)
                reads.push_back(std::to_string(log[i].offset) + "+" +
                                std::to_string(log[i].length));
        }
    }
    return reads;
}
