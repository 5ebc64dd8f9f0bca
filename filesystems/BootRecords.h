#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The numbers a file system keeps at fixed places at its start, read from the volume's first
// bytes. Each is nullopt when its numbers make no sense: a damaged or foreign record is never
// trusted for more than where to read.

// ext2/3/4's superblock, 1024 bytes into the volume. ExtGroupDescriptor reads one entry of
// the group descriptor table that follows it.
struct ExtSuperblock {
    std::int64_t blockSize = 0;
    std::uint64_t blocks = 0;
    std::uint64_t firstDataBlock = 0;
    std::uint64_t blocksPerGroup = 0;
    std::uint64_t inodesPerGroup = 0;
    std::uint64_t inodeCount = 0;
    std::uint64_t inodeSize = 0;
    std::uint64_t descriptorSize = 0; // of each group descriptor
    std::uint64_t groups = 0;

    // Where the group descriptors lie: in the block after the superblock's.
    std::uint64_t DescriptorsBlock() const { return firstDataBlock + 1; }
};

// Also nullopt under meta_bg, whose descriptors lie elsewhere, for group descriptors of a
// size ext never writes (a power of two from 32 to 1024 bytes), and for a volume of more
// groups than a petabyte has. start: at least the volume's first 2048 bytes.
std::optional<ExtSuperblock> ReadExtSuperblock(std::span<const std::byte> start);

// Where one group keeps its tables, in blocks. descriptor: its descriptorSize bytes.
struct ExtGroupDescriptor {
    std::uint64_t blockBitmap = 0;
    std::uint64_t inodeBitmap = 0;
    std::uint64_t inodeTable = 0;
};

ExtGroupDescriptor ReadExtGroupDescriptor(std::span<const std::byte> descriptor);

// What an ext inode says of itself that matters before The Sleuth Kit loads it.
struct ExtInode {
    std::uint64_t mode = 0; // type in the top four bits of sixteen
    std::uint64_t size = 0;

    bool IsSymbolicLink() const { return (mode & 0xF000) == 0xA000; }
};

// inode: its first 128 bytes at least.
ExtInode ReadExtInode(std::span<const std::byte> inode);

// FAT's boot sector.
struct FatBootSector {
    std::int64_t bytesPerSector = 0;
    std::uint64_t sectorsPerCluster = 0;
    std::uint64_t reservedSectors = 0;
    std::uint64_t tables = 0;
    std::uint64_t tableSectors = 0; // of each allocation table
    std::uint64_t rootEntries = 0;  // of the fixed root folder; 0 on FAT32
};

std::optional<FatBootSector> ReadFatBootSector(std::span<const std::byte> boot);

// NTFS's boot sector.
struct NtfsBootSector {
    std::int64_t clusterSize = 0;
    std::int64_t recordSize = 0; // of $MFT's records
    std::uint64_t mftCluster = 0;
    std::uint64_t mirrorCluster = 0;
};

std::optional<NtfsBootSector> ReadNtfsBootSector(std::span<const std::byte> boot);

// exFAT's boot sector: its main boot region of 12 sectors is followed by a backup of it.
struct ExFatBootSector {
    std::int64_t bytesPerSector = 0;
    std::int64_t clusterSize = 0;
    std::uint64_t tableSector = 0; // the first allocation table, in sectors into the volume
    std::uint64_t tableSectors = 0;
    std::uint64_t tables = 0;
    std::uint64_t heapSector = 0; // cluster 2
    std::uint64_t clusters = 0;
    std::uint64_t rootCluster = 0;
};

std::optional<ExFatBootSector> ReadExFatBootSector(std::span<const std::byte> boot);
