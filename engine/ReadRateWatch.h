#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Tells the reads of a weak or worn zone, which a drive answers at a small fraction of its
// usual rate, from the hiccups of a healthy one. A read counts as slow only when it is large
// enough to say something about the rate, the rates of enough recent good reads are known,
// and it is slower than a tenth of their median and than an absolute floor; one slow read
// (a seek, a cache flush, a recalibration) is let pass, the second in a row is not. So a
// source slow everywhere sets its own median and is never judged slow, and slow reads never
// lower the median they are judged by.
class ReadRateWatch {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Reads smaller than this are ignored: their time is mostly the drive's latency.
    static constexpr std::int64_t SmallestJudgedRead = 16 * 1024;
    // Good reads whose rates make the median; fewer known rates judge nothing.
    static constexpr std::size_t RatesKept = 32;
    static constexpr std::size_t FewestRates = 8;
    // A slow read is slower than the median divided by this, and than the floor.
    static constexpr double SlowerThanMedianBy = 10.0;
    static constexpr double FloorBytesPerSecond = 1024.0 * 1024.0;

    // A read of bytes that returned data after took. True when the job should skip ahead
    // now, as after a failed read: this read is slow and so was the one before it.
    bool SkipAfter(std::int64_t bytes, Duration took);

private:
    bool Slow(double bytesPerSecond) const;
    void Keep(double bytesPerSecond);

    std::vector<double> m_rates; // bytes per second, a ring of the last RatesKept
    std::size_t m_next = 0;      // where the ring takes the next rate
    int m_slowInRow = 0;
};
