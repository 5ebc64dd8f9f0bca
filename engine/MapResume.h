#pragma once

#include "engine/JobHost.h"
#include "rescuemap/RescueMap.h"

#include <cstdint>
#include <string>

// The map a job starts from when it keeps a map and the destination's old bytes. The map an
// earlier job saved at path is taken when it fits this source (the same length, its ranges
// tiling it) and the destination is long enough to hold every byte the map says was copied:
// the log says so first (line 111). Any other map is never trusted: it is kept beside as
// path + ".bad" for the user to look at, the log says so (line 112), and the job starts from
// a fresh map, as it does when there is no map at all.
RescueMap MapToResume(const std::string& path, std::int64_t sourceLength,
                      std::int64_t destinationLength, JobHost& host);
