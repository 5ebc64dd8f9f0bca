#pragma once

#include "filesystems/LostRanges.h"
#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <span>
#include <vector>

// One run of an attribute's content as the file system lays it out, in blocks.
struct DataRun {
    enum class Kind {
        Stored,  // the blocks hold the content
        Sparse,  // reads as zeros; nothing of it is stored
        Unknown, // the file system lost track of where this part is
    };

    std::uint64_t fileBlock = 0; // where the run begins within the attribute
    std::uint64_t address = 0;   // its first block in the file system
    std::uint64_t blocks = 0;    // its length
    Kind kind = Kind::Stored;
};

// Where a file system's blocks lie in the image.
struct BlockGeometry {
    std::int64_t fileSystemOffset = 0; // image offset of block 0
    std::int64_t blockSize = 0;
};

// How lost blocks turn into lost content bytes.
struct LossUnit {
    // 0: each lost byte loses its own byte of content. Otherwise the content is stored in
    // units of this many bytes (compressed data), and one lost byte loses its whole unit.
    std::int64_t bytes = 0;

    static LossUnit Exact() { return {}; }
    static LossUnit Whole() { return {INT64_MAX}; }
};

// The bytes of window (positions within the attribute's run space) that can no longer be
// read because the blocks holding them, or their unit, overlap a lost range. Runs are
// trusted for nothing: positions that overflow or lie past the image count where they
// land (beyond every real byte), parts of the window no stored run covers count as not
// lost, and the result never exceeds the window's length.
std::int64_t LostBytesInWindow(std::span<const DataRun> runs, const BlockGeometry& geometry,
                               const LostRanges& lost, ByteRange window, LossUnit unit);

// Where the stored parts of window lie in the image, in run order.
std::vector<ByteRange> StoredImageRanges(std::span<const DataRun> runs,
                                         const BlockGeometry& geometry, ByteRange window);
