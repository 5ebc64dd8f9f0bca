#pragma once

#include "rescuemap/ByteRange.h"
#include "rescuemap/RescueMap.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the rescue map of an image of imageLength bytes at mapPath, in the map format the
// copy job saves: everything copied but the lost ranges, which get status. False when it
// could not be written.
bool WriteRescueMap(const std::string& mapPath, std::int64_t imageLength,
                    const std::vector<ByteRange>& lost, MapStatus status = MapStatus::BadSector);
