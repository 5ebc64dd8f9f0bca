/*
 * Goes from the image to its map in steps: the image's kind, its length, a path for the map, then
 * the map itself. A step that fails ends the work with a state that tells which one it was, and
 * the ranges are filled in only after the last.
 */
#include "filesystems/LostRangesOfImage.h"

#include "platform/FileSystem.h"
#include "rescuemap/MapFile.h"
#include "rescuemap/MapLocation.h"

LostRangesOfImage ReadLostRanges(const std::string& imagePath, const std::string& mapPath) {
    LostRangesOfImage result;
    FileSystem& files = LocalFileSystem();
    // Looked at before it is opened: opening a FIFO would block, and only files and drives
    // hold an image.
    const FileKind kind = files.Kind(imagePath);
    const bool drive = kind == FileKind::Drive;
    // Set ahead of the checks, so that a result of ImageUnreadable still names the map path.
    result.mapPath = mapPath.empty() ? MapPathToRead(imagePath, drive) : mapPath;
    if (kind != FileKind::RegularFile && !drive) {
        result.state = LostRangesState::ImageUnreadable;
        return result;
    }
    const auto image = files.Open(imagePath, OpenMode::DestinationTest);
    result.imageLength = image ? image->Length() : -1;
    if (result.imageLength < 0) {
        result.state = LostRangesState::ImageUnreadable;
        return result;
    }
    if (result.mapPath.empty()) {
        result.state = LostRangesState::NoMap;
        return result;
    }
    MapFileRead map = ReadMapFile(result.mapPath, result.imageLength);
    if (map.state != MapFileState::Read) {
        // Only a missing file counts as NoMap; every other failure to read it is MapNotFitting.
        result.state = map.state == MapFileState::Missing ? LostRangesState::NoMap
                                                          : LostRangesState::MapNotFitting;
        return result;
    }
    result.state = LostRangesState::Read;
    result.ranges = map.map->RangesToDo();
    result.neverTried = map.map->Total(MapStatus::NotTried);
    return result;
}
