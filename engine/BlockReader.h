#pragma once

#include "engine/ReadWaiting.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Reads the blocks of one pass from the source. A block smaller than the source's sector is
// served from one read of the sector around it, remembered until the pass needs the next
// one: whatever the block sizes, a pass reads each sector at most once, so a bad sector costs
// one slow failed read, not one per block inside it. Blocks of a sector or more are read
// as they are. Made afresh for every pass, so that the next pass tries the sector again.
//
// Every read of the source goes through waiting, which calls whileWaiting while it waits.
class BlockReader {
public:
    BlockReader(std::int64_t fileLength, ReadWaiting& waiting,
                ReadWaiting::WhileWaiting whileWaiting)
        : m_fileLength(fileLength), m_waiting(waiting), m_whileWaiting(std::move(whileWaiting)) {}

    // Fills block with the source's bytes from offset.
    ReadResult ReadBlock(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> block);
    // The sector remembered is read again when next asked for: the source was opened anew.
    void Forget() { m_sectorStart = -1; }

private:
    ReadResult ReadSector(RandomAccessFile& source, std::int64_t start, std::int64_t size);
    ReadResult Read(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> buffer);

    std::int64_t m_fileLength;
    ReadWaiting& m_waiting;
    ReadWaiting::WhileWaiting m_whileWaiting;
    std::vector<std::byte> m_sector;
    std::int64_t m_sectorStart = -1; // of the sector in m_sector; -1 before the first
    ReadResult m_sectorResult = ReadResult::Failed;
};
