#include "bench/DamagePatterns.h"

#include "bench/Rounds.h"

#include <algorithm>
#include <random>

namespace {

constexpr std::int64_t Sector = 512;
constexpr std::int64_t KiB = 1024;
// No two damaged areas come closer than this, so each is a damaged area of its own for
// every reader: one block of the first size and one ddrescue cluster hold at most one.
constexpr std::int64_t Gap = 64 * KiB;
// The same damage on every run and every machine: mt19937_64's output is fixed by the
// language, and the ranges are taken from it without a library distribution.
constexpr std::uint64_t Seed = 20240615;

// Sector-aligned ranges placed at random where they keep their gap to every other.
class Placer {
public:
    explicit Placer(std::int64_t length) : m_length(length), m_random(Seed) {}

    // A length between shortest and longest, in whole sectors.
    std::int64_t Length(std::int64_t shortest, std::int64_t longest) {
        return shortest + Below((longest - shortest) / Sector + 1) * Sector;
    }

    void Place(std::int64_t length) {
        for (;;) {
            const std::int64_t offset = Below((m_length - length) / Sector + 1) * Sector;
            const bool clear = std::ranges::none_of(m_placed, [&](const auto& other) {
                return offset < other.offset + other.length + Gap &&
                       other.offset < offset + length + Gap;
            });
            if (clear) {
                m_placed.push_back({offset, length});
                return;
            }
        }
    }

    std::vector<FaultyDiskMount::Range> Sorted() {
        std::ranges::sort(m_placed, {}, &FaultyDiskMount::Range::offset);
        return m_placed;
    }

private:
    std::int64_t Below(std::int64_t bound) {
        return static_cast<std::int64_t>(m_random() % static_cast<std::uint64_t>(bound));
    }

    std::int64_t m_length;
    std::mt19937_64 m_random;
    std::vector<FaultyDiskMount::Range> m_placed;
};

} // namespace

DamagePattern LongStretch() {
    constexpr std::int64_t Length = 256 * MiB;
    constexpr std::int64_t Stretch = 10 * MiB;
    return {"long stretch",
            "256 MiB, one unreadable stretch of 10 MiB at 123 MiB",
            Length,
            {{(Length - Stretch) / 2, Stretch}},
            {}};
}

DamagePattern ScatteredSectors() {
    constexpr std::int64_t Length = 64 * MiB;
    Placer placer(Length);
    for (int i = 0; i < 40; ++i)
        placer.Place(Sector);
    return {
        "scattered sectors", "64 MiB, 40 single bad 512-byte sectors", Length, placer.Sorted(), {}};
}

DamagePattern HundredSectors() {
    constexpr std::int64_t Length = 256 * MiB;
    Placer placer(Length);
    for (int i = 0; i < 100; ++i)
        placer.Place(Sector);
    return {"drive that drops out",
            "256 MiB, 100 single bad 512-byte sectors",
            Length,
            placer.Sorted(),
            {}};
}

DamagePattern ManyStretches() {
    constexpr std::int64_t Length = 1024 * MiB;
    Placer placer(Length);
    for (int i = 0; i < 20; ++i)
        placer.Place(placer.Length(64 * KiB, 4 * MiB));
    for (int i = 0; i < 200; ++i)
        placer.Place(Sector);
    return {"many stretches",
            "1 GiB, 20 unreadable stretches of 64 KiB to 4 MiB and 200 single bad sectors",
            Length,
            placer.Sorted(),
            {}};
}

DamagePattern WornStretchWithIslands() {
    constexpr std::int64_t Length = 128 * MiB;
    constexpr std::int64_t Stretch = 8 * MiB;
    constexpr std::int64_t StretchStart = 40 * MiB;
    constexpr std::int64_t Island = 4 * KiB;
    std::mt19937_64 random(Seed);
    std::vector<std::int64_t> islands;
    while (islands.size() < 32) {
        const auto cell = static_cast<std::int64_t>(random() % (Stretch / Island));
        if (std::ranges::find(islands, cell) == islands.end())
            islands.push_back(cell);
    }
    std::ranges::sort(islands);
    std::vector<FaultyDiskMount::Range> bad;
    std::int64_t from = StretchStart;
    for (const std::int64_t cell : islands) {
        const std::int64_t start = StretchStart + cell * Island;
        if (start > from)
            bad.push_back({from, start - from});
        from = start + Island;
    }
    if (from < StretchStart + Stretch)
        bad.push_back({from, StretchStart + Stretch - from});
    return {"islands",
            "128 MiB, a worn stretch of 8 MiB at 40 MiB, unreadable but for 32 readable 4 KiB "
            "islands",
            Length,
            bad,
            {}};
}

DamagePattern SlowZone() {
    constexpr std::int64_t Length = 256 * MiB;
    return {"slow zone",
            "256 MiB, a zone of 16 MiB at 64 MiB reading at 0.5 MB/s, one bad sector at 200 MiB",
            Length,
            {{200 * MiB, Sector}},
            {{64 * MiB, 16 * MiB, std::chrono::milliseconds(0), 500000}}};
}

std::int64_t BadBytes(const DamagePattern& pattern) {
    std::int64_t total = 0;
    for (const FaultyDiskMount::Range& range : pattern.bad)
        total += range.length;
    return total;
}
