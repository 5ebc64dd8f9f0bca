#pragma once

#include "tests/support/FaultyDiskMount.h"

#include <cstdint>
#include <string>
#include <vector>

// A damaged source as the benchmark builds it on the faulty disk: its length, the byte
// ranges whose reads fail, sorted, none touching another, and those that read slowly.
struct DamagePattern {
    std::string name;
    std::string description;
    std::int64_t length = 0;
    std::vector<FaultyDiskMount::Range> bad;
    std::vector<FaultyDiskMount::SlowRange> slow;
};

// 256 MiB with one unreadable stretch of 10 MiB in the middle.
DamagePattern LongStretch();

// 64 MiB with 40 single bad 512-byte sectors spread over it.
DamagePattern ScatteredSectors();

// 256 MiB with 100 single bad 512-byte sectors spread over it.
DamagePattern HundredSectors();

// 1 GiB with 20 unreadable stretches of 64 KiB to 4 MiB and 200 single bad sectors.
DamagePattern ManyStretches();

// 128 MiB with a worn stretch of 8 MiB at 40 MiB: unreadable but for 32 readable islands
// of 4 KiB, 4 KiB-aligned, at random places in it.
DamagePattern WornStretchWithIslands();

// 256 MiB with a zone of 16 MiB at 64 MiB that reads at 0.5 MB/s, and one bad sector at
// 200 MiB.
DamagePattern SlowZone();

// Bytes in all bad ranges.
std::int64_t BadBytes(const DamagePattern& pattern);
