#include "engine/EarlierRescue.h"

#include "rescuemap/MapLocation.h"

namespace {

// One past the last byte the map says was copied; 0 when none was.
std::int64_t CopiedEnd(const RescueMap& map) {
    std::int64_t end = 0;
    map.ForEachRange([&end](const MapRange& range) {
        if (range.status == MapStatus::Copied)
            end = range.start + range.length;
    });
    return end;
}

} // namespace

bool EarlierRescue::DidWork() const {
    return map && map->Total(MapStatus::NotTried) < map->Length();
}

EarlierRescue ReadEarlierRescue(const std::string& path, std::int64_t sourceLength,
                                std::int64_t destinationLength) {
    MapFileRead read = ReadMapFile(path, sourceLength);
    if (read.state == MapFileState::Missing)
        return {};
    // A destination that was deleted, replaced or cut short since no longer holds what the
    // map says was copied; trusting the map would leave those ranges empty for good.
    if (read.state == MapFileState::Read &&
        (destinationLength < 0 || CopiedEnd(*read.map) <= destinationLength))
        return {MapFileState::Read, std::move(read.map),
                MapSavedAt(path).value_or(std::chrono::system_clock::time_point{})};
    return {MapFileState::NotFitting, std::nullopt, {}};
}
