#pragma once

#include "rescuemap/RescueMap.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The rescue map on disk, in GNU ddrescue's map file format: comment lines, the status line
// "current_pos current_status current_pass", then one line "pos size status" per range,
// contiguous from 0 to the source's length. When to save is the caller's business.

// The comment lines at the top of a saved map, for the people and tools that look at it.
struct MapHeader {
    std::string source;
    std::chrono::system_clock::time_point startTime;
    std::chrono::system_clock::time_point currentTime;
};

// Limits past which a map file is taken for something else: far larger than the map of any
// sane rescue (this program's lines are at least 26 bytes, so a map of ours this large holds
// about 2.6 million ranges), and small enough that reading one costs bounded memory (24 bytes
// a range).
constexpr std::size_t MaxMapFileBytes = 64 * 1024 * 1024;
constexpr std::size_t MaxMapRanges = 4 * 1024 * 1024;
// The longest line this program writes: a status or range line with 64-bit numbers.
constexpr std::size_t MaxMapLineBytes = 42;

// The map as the text of a map file.
std::string FormatMap(const RescueMap& map, const MapHeader& header);

// Reads the text of a map file, whether this program or ddrescue wrote it. Empty unless it
// is a whole, well-formed map whose ranges tile [0, sourceLength) exactly.
std::optional<RescueMap> ParseMap(std::string_view text, std::int64_t sourceLength);

enum class MapFileState {
    Read,       // the map is the file's
    Missing,    // there is no map yet
    NotFitting, // something is there that cannot be trusted for this source
};

struct MapFileRead {
    MapFileState state = MapFileState::Missing;
    std::optional<RescueMap> map; // set exactly when state is Read
};

// Reads the map file at path for a source of sourceLength bytes. Only a regular file of at
// most MaxMapFileBytes is read; a folder, a pipe or a device in its place does not fit.
MapFileRead ReadMapFile(const std::string& path, std::int64_t sourceLength);

// Replaces the map file at path in one step (a crash leaves the old map or the new one),
// creating its folder when missing. False when it could not be saved.
bool SaveMapFile(const std::string& path, const RescueMap& map, const MapHeader& header);

// Removes the map at path, if any, before the destination it describes is emptied: a map left
// behind would claim bytes the destination no longer holds. A folder in its place stays.
// False when something is still there.
bool DiscardMapFile(const std::string& path);

// Moves a map that could not be trusted out of the way, to path + ".bad" (replacing an older
// one), so that it stays for the user to look at. False when it could not be moved.
bool KeepBadMapFile(const std::string& path);
