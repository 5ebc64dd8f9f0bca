#pragma once

#include <cstdint>
#include <functional>

// Bounds on the work and memory of one scan; past any of them the report is marked partial.
struct ScanLimits {
    std::int64_t maxFilesVisited = 10'000'000; // names looked at, over all volumes
    std::int64_t maxEntries = 100'000;         // files and structures listed together
    std::int32_t maxDepth = 512;               // directories nested inside each other
    std::int64_t maxBlocksExamined = 1 << 26;  // lost blocks checked for file-system tables
};

struct ScanProgress {
    std::int32_t volume = 0; // index of the volume being read
    std::int32_t volumeCount = 0;
    std::int64_t filesVisited = 0;
};

// Called every few hundred files (and blocks) on the scanning thread; returning false
// stops the scan, which then returns what it has, marked partial. It must not throw.
using ProgressCallback = std::function<bool(const ScanProgress&)>;
