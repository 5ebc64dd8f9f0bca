/*
 * Decodes boot sectors, ext superblocks, group descriptors and inodes from bytes already read into
 * plain numbers, and never reads the disk itself. The readers that return an optional check the
 * numbers they divide or shift by and give nothing when one is out of range. Those for group
 * descriptors and inodes check nothing and leave it to the caller to pass enough bytes.
 */
#include "filesystems/BootRecords.h"

#include "filesystems/LittleEndian.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t SuperblockOffset = 1024;
constexpr std::uint64_t Magic = 0xEF53;
constexpr std::uint64_t IncompatMetaGroups = 0x10;
constexpr std::uint64_t Incompat64Bit = 0x80;
constexpr std::uint64_t MostGroups = std::uint64_t{1} << 24;

} // namespace

std::optional<ExtSuperblock> ReadExtSuperblock(std::span<const std::byte> start) {
    // The min keeps subspan within bounds: fewer than 1024 bytes give an empty span. Offsets below
    // count from the superblock, not from the volume.
    const auto superblock = start.subspan(std::min(start.size(), SuperblockOffset));
    const std::uint64_t logBlockSize = Field(superblock, 24, 4);
    const std::uint64_t incompat = Field(superblock, 96, 4);
    const bool wide = (incompat & Incompat64Bit) != 0;
    ExtSuperblock read;
    read.blocks = Field(superblock, 4, 4) | (wide ? Field(superblock, 0x150, 4) << 32 : 0);
    read.firstDataBlock = Field(superblock, 20, 4);
    read.blocksPerGroup = Field(superblock, 32, 4);
    read.inodesPerGroup = Field(superblock, 40, 4);
    read.inodeCount = Field(superblock, 0, 4);
    // Revision 0 has no inode size field; its inodes are 128 bytes.
    read.inodeSize = Field(superblock, 76, 4) >= 1 ? Field(superblock, 88, 2) : 128;
    read.descriptorSize = wide ? Field(superblock, 254, 2) : 32;
    // These checks must come before the arithmetic below: blocksPerGroup is a divisor, blocks must
    // exceed firstDataBlock or the unsigned subtraction wraps, and a logBlockSize of 6 gives the
    // largest block, 64 KiB.
    if (Field(superblock, 56, 2) != Magic || logBlockSize > 6 || read.blocksPerGroup == 0 ||
        read.inodesPerGroup == 0 || read.inodeSize < 128 || read.blocks <= read.firstDataBlock ||
        !std::has_single_bit(read.descriptorSize) || read.descriptorSize < 32 ||
        read.descriptorSize > 1024 || (incompat & IncompatMetaGroups) != 0)
        return std::nullopt;
    read.blockSize = std::int64_t{1024} << logBlockSize;
    // Rounds up so that a short last group counts: 100000 blocks from block 0 with 32768 per group
    // give (100000 + 32767) / 32768 = 4.
    read.groups =
        (read.blocks - read.firstDataBlock + read.blocksPerGroup - 1) / read.blocksPerGroup;
    if (read.groups > MostGroups)
        return std::nullopt;
    return read;
}

ExtGroupDescriptor ReadExtGroupDescriptor(std::span<const std::byte> descriptor) {
    // Descriptors of 64 bytes and more carry the upper halves of the block numbers.
    const bool wide = descriptor.size() >= 64;
    const auto block = [&](std::size_t low, std::size_t high) {
        return Field(descriptor, low, 4) | (wide ? Field(descriptor, high, 4) << 32 : 0);
    };
    return {block(0, 0x20), block(4, 0x24), block(8, 0x28)};
}

ExtInode ReadExtInode(std::span<const std::byte> inode) {
    // The two halves of the size lie apart in the inode: an upper half of 1 and a lower half of 0
    // make 4 GiB.
    return {Field(inode, 0, 2), Field(inode, 4, 4) | Field(inode, 108, 4) << 32};
}

std::optional<FatBootSector> ReadFatBootSector(std::span<const std::byte> boot) {
    FatBootSector read;
    read.bytesPerSector = static_cast<std::int64_t>(Field(boot, 11, 2));
    read.sectorsPerCluster = Field(boot, 13, 1);
    read.reservedSectors = Field(boot, 14, 2);
    read.tables = Field(boot, 16, 1);
    read.rootEntries = Field(boot, 17, 2);
    read.tableSectors = Field(boot, 22, 2);
    // FAT32 leaves the 16-bit table size at 0 and keeps a 32-bit one at offset 36.
    if (read.tableSectors == 0)
        read.tableSectors = Field(boot, 36, 4);
    if (read.bytesPerSector == 0 || read.tables == 0 || read.tableSectors == 0)
        return std::nullopt;
    return read;
}

std::optional<ExFatBootSector> ReadExFatBootSector(std::span<const std::byte> boot) {
    const std::uint64_t sectorShift = Field(boot, 108, 1);
    const std::uint64_t clusterShift = Field(boot, 109, 1);
    // Sectors of 512 bytes to 4 KiB, clusters of at most 32 MiB.
    if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25)
        return std::nullopt;
    ExFatBootSector read;
    // Both fields are exponents: shifts of 9 and 3 give sectors of 512 bytes and clusters of 4096.
    read.bytesPerSector = std::int64_t{1} << sectorShift;
    read.clusterSize = read.bytesPerSector << clusterShift;
    read.tableSector = Field(boot, 80, 4);
    read.tableSectors = Field(boot, 84, 4);
    read.heapSector = Field(boot, 88, 4);
    read.clusters = Field(boot, 92, 4);
    read.rootCluster = Field(boot, 96, 4);
    read.tables = Field(boot, 110, 1);
    // Clusters are numbered from 2, so a lower root cluster names none.
    if (read.tableSectors == 0 || read.tables == 0 || read.tables > 2 || read.rootCluster < 2)
        return std::nullopt;
    return read;
}

std::optional<NtfsBootSector> ReadNtfsBootSector(std::span<const std::byte> boot) {
    const std::uint64_t bytesPerSector = Field(boot, 11, 2);
    const std::uint64_t sectorsPerCluster = Field(boot, 13, 1);
    // Clusters of 64 KiB and more are written as a negative power of two.
    if (bytesPerSector == 0 || sectorsPerCluster == 0 || sectorsPerCluster > 0x80)
        return std::nullopt;
    NtfsBootSector read;
    read.clusterSize = static_cast<std::int64_t>(bytesPerSector * sectorsPerCluster);
    // Records are a number of clusters, or written as a negative power of two of bytes.
    const auto recordField = static_cast<std::int8_t>(Field(boot, 0x40, 1));
    if (recordField == 0 || recordField < -31)
        return std::nullopt;
    // The signed byte 0xF6 is -10 and means 1 << 10 = 1024 bytes whatever the cluster size, while
    // 2 with clusters of 4096 bytes means 8192. Refusing values below -31 bounds the shift.
    read.recordSize =
        recordField > 0 ? recordField * read.clusterSize : std::int64_t{1} << -recordField;
    read.mftCluster = Field(boot, 0x30, 8);
    read.mirrorCluster = Field(boot, 0x38, 8);
    return read;
}
