#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// To tell a drive that stopped answering from damage, a job reads a sector that read well
// before again, after a run of failures and when a pass ends in failures: the last sector of
// a block that read well. The reads of a source without those, for a test that counts the
// others; reads in the order they were made, each with an offset and a length, those that
// failed left out.
template <typename Read>
std::vector<Read> WithoutKnownGoodChecks(const std::vector<Read>& reads,
                                         std::int64_t largestSector = 4096) {
    std::vector<Read> others;
    for (const Read& read : reads) {
        const std::int64_t end = read.offset + read.length;
        const bool check =
            read.length <= largestSector && std::ranges::any_of(others, [&](const Read& before) {
                return before.offset + before.length == end && before.length >= read.length;
            });
        if (!check)
            others.push_back(read);
    }
    return others;
}
