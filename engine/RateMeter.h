#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// The rate at which a count of bytes grew over the last few seconds, from samples taken
// whenever a job's figures are drawn. Samples come at most five times a second, so the
// meter holds a few dozen of them whatever the job's speed.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateMeter(std::chrono::seconds span = std::chrono::seconds(5)) : m_span(span) {}

    // Forgets every sample: the rate is unknown until a second has passed since.
    void Restart(Clock::time_point now, std::int64_t bytes);
    void Sample(Clock::time_point now, std::int64_t bytes);

    // Bytes per second over the samples of the last span; nothing with less than a second
    // of them.
    std::optional<double> BytesPerSecond() const;

private:
    struct Point {
        Clock::time_point at;
        std::int64_t bytes;
    };

    std::chrono::seconds m_span;
    std::deque<Point> m_samples;
};
