#pragma once

#include "rescuemap/MapFile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the map at a job's map place says of an earlier job. It is taken when it fits this
// source (the same length, its ranges tiling it) and the destination is long enough to hold
// every byte the map says was copied; any other map is never trusted.
struct EarlierRescue {
    MapFileState state = MapFileState::Missing;
    std::optional<RescueMap> map; // set exactly when state is Read: the map fits
    std::chrono::system_clock::time_point savedAt;

    // The map fits, and the job that left it read something: there is a rescue to go on with.
    bool DidWork() const;
};

// destinationLength: -1 when it is not known yet (a drive still to be opened).
EarlierRescue ReadEarlierRescue(const std::string& path, std::int64_t sourceLength,
                                std::int64_t destinationLength);
