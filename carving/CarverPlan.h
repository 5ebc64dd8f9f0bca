#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One search of PhotoRec's over one volume of an image.
struct CarverStep {
    int partition = 0;          // its number in the partition table; 0: the image as one
    bool freeSpaceOnly = false; // a file system was found: only its unused blocks are read
    std::int64_t sectors = 0;   // of 512 bytes, for the progress
    std::string into;           // folder of the target its files go into; empty: the target
};

// The searches an image needs: one per volume (its partitions, or the image as a whole),
// each over the free space of the file system found there, or over all of it.
std::vector<CarverStep> PlanCarving(const std::string& imagePath, std::span<const ByteRange> lost);

// PhotoRec's arguments for a step: its command mode, which asks nothing, with every file
// kind it knows, writing into output.1, output.2…. Files that do not check out whole are
// kept ("b0012345.jpg"): a photo with a lost sector mostly still opens, and the rescue map
// says which of them lost bytes, and where.
std::vector<std::string> PhotoRecArguments(const CarverStep& step, const std::string& image,
                                           const std::string& output);
