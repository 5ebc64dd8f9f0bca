#include "engine/ReadRateWatch.h"

#include <algorithm>
#include <limits>

bool ReadRateWatch::SkipAfter(std::int64_t bytes, Duration took) {
    if (bytes < SmallestJudgedRead)
        return false;
    const double seconds = std::chrono::duration<double>(took).count();
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds
                                    : std::numeric_limits<double>::infinity();
    if (!Slow(rate)) {
        m_slowInRow = 0;
        Keep(rate);
        return false;
    }
    return ++m_slowInRow >= 2;
}

bool ReadRateWatch::Slow(double bytesPerSecond) const {
    // The floor first: a healthy read never pays for the median.
    if (bytesPerSecond >= FloorBytesPerSecond || m_rates.size() < FewestRates)
        return false;
    std::vector<double> rates = m_rates;
    const auto middle = rates.begin() + static_cast<std::ptrdiff_t>(rates.size() / 2);
    std::ranges::nth_element(rates, middle);
    return bytesPerSecond * SlowerThanMedianBy < *middle;
}

void ReadRateWatch::Keep(double bytesPerSecond) {
    if (m_rates.size() < RatesKept) {
        m_rates.push_back(bytesPerSecond);
        return;
    }
    m_rates[m_next] = bytesPerSecond;
    m_next = (m_next + 1) % RatesKept;
}
