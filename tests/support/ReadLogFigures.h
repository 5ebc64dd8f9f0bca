#pragma once

#include "tests/support/FaultyDiskMount.h"

#include <cstdint>
#include <vector>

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
