#pragma once

#include <algorithm>
#include <cstdint>

// How far a phase that reads the good data skips ahead of a block that failed or read slowly:
// the shortest skip first, twice as far after each such block in a row, never further than
// the longest, and back to the shortest after a block that read well.
class SkipAhead {
public:
    SkipAhead(std::int64_t shortest, std::int64_t longest)
        : m_shortest(shortest), m_longest(longest), m_next(shortest) {}

    // After a block the phase skips ahead of: how far.
    std::int64_t Skip() {
        const std::int64_t skip = m_next;
        m_next = std::min(m_next * 2, m_longest);
        return skip;
    }
    // After a block that read well.
    void ReadWell() { m_next = m_shortest; }

private:
    std::int64_t m_shortest;
    std::int64_t m_longest;
    std::int64_t m_next;
};
