#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <vector>

// The blocks of the source a job read at a fraction of the drive's usual rate, as a set of
// byte ranges that neither overlap nor touch. A skipped area next to one of them lies in a
// slow zone; a copied block between two of them joins two skipped areas into one zone.
class SlowReads {
public:
    void Add(ByteRange block);
    // Whether the byte at offset was read slowly.
    bool Holds(std::int64_t offset) const;
    // Whether every byte of range was read slowly; an empty range is.
    bool Covers(ByteRange range) const;

private:
    std::vector<ByteRange> m_ranges; // in file order
};
