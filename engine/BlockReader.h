#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads the blocks of one pass from the source. A block smaller than the source's sector is
// served from one read of the sector around it, remembered until the pass needs the next
// one: whatever the block sizes, a pass reads each sector at most once, so a bad sector costs
// one slow failed read, not one per block inside it. Blocks of a sector or more are read
// as they are. Made afresh for every pass, so that the next pass tries the sector again.
class BlockReader {
public:
    explicit BlockReader(std::int64_t fileLength) : m_fileLength(fileLength) {}

    // Fills block with the source's bytes from offset.
    ReadResult ReadBlock(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> block);

private:
    ReadResult ReadSector(RandomAccessFile& source, std::int64_t start, std::int64_t size);

    std::int64_t m_fileLength;
    std::vector<std::byte> m_sector;
    std::int64_t m_sectorStart = -1; // of the sector in m_sector; -1 before the first
    ReadResult m_sectorResult = ReadResult::Failed;
};
