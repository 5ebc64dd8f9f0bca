#pragma once

#include "rescuemap/RescueMap.h"

#include <cstdint>
#include <optional>

// How long a job may still take: at least fewest and at most most seconds.
struct TimeLeft {
    double fewestSeconds = 0;
    double mostSeconds = 0;

    bool operator==(const TimeLeft&) const = default;
};

// What a job has done and may still take, as its rescue map holds it: the one set of figures
// every front end shows. Bytes count the whole source, with what earlier jobs copied.
struct JobFigures {
    std::int64_t sourceLength = 0;
    std::int64_t copied = 0;
    std::int64_t unreadable = 0; // failed, whether or not a later pass tries them again
    std::int64_t notTried = 0;
    std::int64_t passBlocksDone = 0; // of the pass under way
    std::int64_t passBlocks = 0;
    // Bytes copied a second over the last seconds; none until a second of reads.
    std::optional<double> rate = {};
    // None until enough reads were timed to tell; zero once nothing is left.
    std::optional<TimeLeft> timeLeft = {};
    bool finished = false;
};

// Bytes the map holds as failed at any size: what a job that ends now could not copy.
inline std::int64_t UnreadableBytes(const RescueMap& map) {
    return map.Total(MapStatus::Failed) + map.Total(MapStatus::NonScraped) +
           map.Total(MapStatus::BadSector);
}
