#pragma once

#include <cstdint>
#include <span>

// A range of bytes of a source or an image: the 0-based offset of its first byte and its
// length. Every part of the program speaks of ranges in this one form; only a text shown to
// a person counts bytes from 1.
struct ByteRange {
    std::int64_t start = 0;
    std::int64_t length = 0;

    // One past the last byte; INT64_MAX where that lies beyond (a range read from a damaged
    // disk may name any number).
    constexpr std::int64_t End() const {
        std::int64_t end = 0;
        return __builtin_add_overflow(start, length, &end) ? INT64_MAX : end;
    }

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The bytes of all the ranges, each range counted whole (overlaps count twice).
inline std::int64_t TotalLength(std::span<const ByteRange> ranges) {
    std::int64_t total = 0;
    for (const ByteRange& range : ranges)
        total += range.length;
    return total;
}
