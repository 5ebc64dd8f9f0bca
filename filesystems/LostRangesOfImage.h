#pragma once

#include "rescuemap/ByteRange.h"

#include <string>
#include <vector>

// What the rescue map of an image says was not rescued.
enum class LostRangesState {
    Read,            // ranges holds every byte the map does not mark as copied
    NoMap,           // there is no map at mapPath (or no place for one)
    MapNotFitting,   // the file at mapPath is no map, or one of a source of another length
    ImageUnreadable, // the image is missing, not a file or drive, or its length is unknown
};

struct LostRangesOfImage {
    LostRangesState state = LostRangesState::NoMap;
    std::string mapPath;           // the map read, or looked for
    std::int64_t imageLength = -1; // -1 when the image could not be looked at
    std::vector<ByteRange> ranges; // failed or never tried, neighbours joined, in order
    // Bytes of ranges that no job tried (a rescue stopped before them, or told to stop after
    // the files): not known to be unreadable, only not read yet.
    std::int64_t neverTried = 0;
};

// Reads the rescue map of a rescued image (a file or a drive): mapPath when given, else the
// map this program keeps for that destination. The map must describe a source of exactly
// the image's length; anything else could name the wrong bytes. Nothing is written.
LostRangesOfImage ReadLostRanges(const std::string& imagePath, const std::string& mapPath = {});
