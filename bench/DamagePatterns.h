#pragma once

#include "tests/support/FaultyDiskMount.h"

#include <cstdint>
#include <string>
#include <vector>

// A damaged source as the benchmark builds it on the faulty disk: its length and the byte
// ranges whose reads fail, sorted, none touching another.
struct DamagePattern {
    std::string name;
    std::string description;
    std::int64_t length = 0;
    std::vector<FaultyDiskMount::Range> bad;
};

// 256 MiB with one unreadable stretch of 10 MiB in the middle.
DamagePattern LongStretch();

// 64 MiB with 40 single bad 512-byte sectors spread over it.
DamagePattern ScatteredSectors();

// 1 GiB with 20 unreadable stretches of 64 KiB to 4 MiB and 200 single bad sectors.
DamagePattern ManyStretches();

// Bytes in all bad ranges.
std::int64_t BadBytes(const DamagePattern& pattern);
