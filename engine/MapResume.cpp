#include "engine/MapResume.h"

#include "engine/StringIds.h"
#include "platform/NumberFormat.h"
#include "rescuemap/MapFile.h"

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

RescueMap MapToResume(const std::string& path, std::int64_t sourceLength,
                      std::int64_t destinationLength, JobHost& host) {
    MapFileRead read = ReadMapFile(path, sourceLength);
    if (read.state == MapFileState::Missing)
        return RescueMap(sourceLength);
    // A destination that was deleted, replaced or cut short since no longer holds what the
    // map says was copied; trusting the map would leave those ranges empty for good.
    if (read.state == MapFileState::Read && CopiedEnd(*read.map) <= destinationLength) {
        host.AddLogLine(StringId::MapResumed, FormatCount(read.map->Total(MapStatus::Copied)), "",
                        "");
        return std::move(*read.map);
    }
    KeepBadMapFile(path);
    host.AddLogLine(StringId::MapNotFitting, "", "", "");
    return RescueMap(sourceLength);
}
