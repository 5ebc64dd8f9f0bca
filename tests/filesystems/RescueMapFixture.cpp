/*
 * Marks the whole image as copied, then lays the lost ranges over it and saves the map. A range
 * that Mark refuses ends the work before saving.
 */
#include "tests/filesystems/RescueMapFixture.h"

#include "rescuemap/MapFile.h"

#include <chrono>

bool WriteRescueMap(const std::string& mapPath, std::int64_t imageLength,
                    const std::vector<ByteRange>& lost, MapStatus status) {
    RescueMap map(imageLength);
    map.Mark(0, imageLength, MapStatus::Copied);
    for (const ByteRange& range : lost) {
        if (!map.Mark(range.start, range.length, status))
            return false;
    }
    const auto now = std::chrono::system_clock::now();
    return SaveMapFile(mapPath, map, {"/dev/sr0", now, now});
}
