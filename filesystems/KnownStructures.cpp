#include "filesystems/KnownStructures.h"

#include "damage/SaturatingMath.h"
#include "damage/TskHandles.h"
#include "filesystems/LittleEndian.h"
#include "filesystems/VolumeExtents.h"

#include <algorithm>
#include <vector>

namespace {

// ext superblock fields, as offsets into the superblock.
constexpr std::size_t SuperblockOffset = 1024;
constexpr std::uint64_t Incompat64Bit = 0x80;
constexpr std::uint64_t IncompatMetaGroups = 0x10;
// More groups than this would be a volume of petabytes: the numbers are not to be trusted.
constexpr std::uint64_t MostGroups = std::uint64_t{1} << 24;
constexpr std::uint64_t DescriptorsPerRead = 16384;

} // namespace

std::vector<ByteRange> ExtStructures(SourceReads& reads, std::int64_t volumeOffset,
                                     std::span<const std::byte> start) {
    const auto superblock = start.subspan(std::min(start.size(), SuperblockOffset));
    const std::uint64_t logBlockSize = Field(superblock, 24, 4);
    const std::uint64_t blocksPerGroup = Field(superblock, 32, 4);
    const std::uint64_t inodesPerGroup = Field(superblock, 40, 4);
    const std::uint64_t firstDataBlock = Field(superblock, 20, 4);
    const std::uint64_t incompat = Field(superblock, 96, 4);
    const bool wide = (incompat & Incompat64Bit) != 0;
    std::uint64_t blocks = Field(superblock, 4, 4);
    if (wide)
        blocks |= Field(superblock, 0x150, 4) << 32;
    const std::uint64_t inodeSize = Field(superblock, 76, 4) >= 1 ? Field(superblock, 88, 2) : 128;
    const std::uint64_t descriptorSize = wide ? Field(superblock, 254, 2) : 32;
    if (logBlockSize > 6 || blocksPerGroup == 0 || blocks <= firstDataBlock ||
        descriptorSize < 32 || (incompat & IncompatMetaGroups) != 0)
        return {};
    const std::int64_t blockSize = std::int64_t{1024} << logBlockSize;
    const std::uint64_t groups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
    if (groups > MostGroups)
        return {};
    const auto at = [&](std::uint64_t block) {
        return SaturatingSum(volumeOffset, SaturatingProduct(block, blockSize));
    };

    // The boot block, the superblock and the descriptors right after it.
    const std::int64_t descriptorsStart = at(firstDataBlock + 1);
    const auto descriptorBytes = static_cast<std::int64_t>(groups * descriptorSize);
    std::vector<ByteRange> ranges = {
        {volumeOffset, descriptorsStart + descriptorBytes - volumeOffset}};
    const std::int64_t inodeTableBytes = SaturatingProduct(inodesPerGroup, inodeSize);
    // The descriptors are read a batch at a time: their table may be large on a large volume.
    std::vector<std::byte> batch;
    for (std::uint64_t first = 0; first < groups; first += DescriptorsPerRead) {
        const std::uint64_t count = std::min(DescriptorsPerRead, groups - first);
        batch.resize(static_cast<std::size_t>(count * descriptorSize));
        if (!reads.Read(descriptorsStart + static_cast<std::int64_t>(first * descriptorSize),
                        batch))
            return ranges;
        for (std::uint64_t group = 0; group < count; ++group) {
            const auto descriptor = std::span<const std::byte>(batch).subspan(
                static_cast<std::size_t>(group * descriptorSize), descriptorSize);
            const auto address = [&](std::size_t low, std::size_t high) {
                std::uint64_t block = Field(descriptor, low, 4);
                if (descriptorSize >= 64)
                    block |= Field(descriptor, high, 4) << 32;
                return at(block);
            };
            ranges.push_back({address(0, 0x20), blockSize});       // block bitmap
            ranges.push_back({address(4, 0x24), blockSize});       // inode bitmap
            ranges.push_back({address(8, 0x28), inodeTableBytes}); // inode table
        }
    }
    return ranges;
}

std::vector<ByteRange> FatStructures(std::int64_t volumeOffset,
                                     std::span<const std::byte> bootSector) {
    const std::uint64_t bytesPerSector = Field(bootSector, 11, 2);
    const std::uint64_t reservedSectors = Field(bootSector, 14, 2);
    const std::uint64_t tables = Field(bootSector, 16, 1);
    const std::uint64_t rootEntries = Field(bootSector, 17, 2);
    std::uint64_t tableSectors = Field(bootSector, 22, 2);
    if (tableSectors == 0)
        tableSectors = Field(bootSector, 36, 4);
    if (bytesPerSector == 0)
        return {};
    // Everything from the boot sector to the end of the fixed root folder lies together.
    const std::uint64_t sectors = reservedSectors + tables * tableSectors;
    const std::int64_t length =
        SaturatingSum(SaturatingProduct(sectors, static_cast<std::int64_t>(bytesPerSector)),
                      SaturatingProduct(rootEntries, 32));
    return {{volumeOffset, length}};
}

std::vector<ByteRange> NtfsStructures(TSK_FS_INFO& fileSystem) {
    std::vector<ByteRange> ranges;
    // $MFT, $MFTMirr and $Bitmap.
    for (const TSK_INUM_T address : {TSK_INUM_T{0}, TSK_INUM_T{1}, TSK_INUM_T{6}}) {
        const TskFile file(tsk_fs_file_open_meta(&fileSystem, nullptr, address));
        const TSK_FS_ATTR* data = file ? tsk_fs_file_attr_get(file.get()) : nullptr;
        if (data != nullptr)
            AppendStoredRuns(*data, fileSystem, ranges);
        tsk_error_reset();
    }
    return ranges;
}
