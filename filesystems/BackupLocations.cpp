#include "filesystems/BackupLocations.h"

#include "damage/SaturatingMath.h"
#include "filesystems/LittleEndian.h"

namespace {

constexpr std::int64_t Sector = 512;
constexpr std::int64_t SuperblockOffset = 1024;
constexpr std::int64_t SuperblockLength = 1024;
constexpr std::uint64_t IncompatMetaGroups = 0x10;
constexpr std::uint64_t Incompat64Bit = 0x80;

std::int64_t At(std::int64_t volumeOffset, std::uint64_t units, std::int64_t unitSize) {
    return SaturatingSum(volumeOffset, SaturatingProduct(units, unitSize));
}

std::vector<BackupCopy> FatBackups(std::int64_t volumeOffset, std::span<const std::byte> boot) {
    const std::uint64_t bytesPerSector = Field(boot, 11, 2);
    const std::uint64_t reserved = Field(boot, 14, 2);
    const std::uint64_t tables = Field(boot, 16, 1);
    std::uint64_t tableSectors = Field(boot, 22, 2);
    if (tableSectors == 0)
        tableSectors = Field(boot, 36, 4);
    if (bytesPerSector == 0 || tables < 2 || tableSectors == 0)
        return {};
    const auto sector = static_cast<std::int64_t>(bytesPerSector);
    return {{{At(volumeOffset, reserved, sector), SaturatingProduct(tableSectors, sector)},
             At(volumeOffset, reserved + tableSectors, sector)}};
}

std::vector<BackupCopy> NtfsBackups(std::int64_t volumeOffset, std::span<const std::byte> boot) {
    const std::uint64_t bytesPerSector = Field(boot, 11, 2);
    const std::uint64_t sectorsPerCluster = Field(boot, 13, 1);
    // Clusters of 64 KiB and more are written as a negative power of two.
    if (bytesPerSector == 0 || sectorsPerCluster == 0 || sectorsPerCluster > 0x80)
        return {};
    const auto cluster = static_cast<std::int64_t>(bytesPerSector * sectorsPerCluster);
    const auto recordField = static_cast<std::int8_t>(Field(boot, 0x40, 1));
    if (recordField == 0 || recordField < -31)
        return {};
    const std::int64_t record =
        recordField > 0 ? recordField * cluster : std::int64_t{1} << -recordField;
    // The mirror holds the first four records: $MFT, $MFTMirr, $LogFile and $Volume.
    return {{{At(volumeOffset, Field(boot, 0x30, 8), cluster), 4 * record},
             At(volumeOffset, Field(boot, 0x38, 8), cluster)}};
}

std::vector<BackupCopy> ExtBackups(std::int64_t volumeOffset, std::span<const std::byte> start) {
    const auto superblock = start.subspan(std::min<std::size_t>(start.size(), SuperblockOffset));
    const std::uint64_t logBlockSize = Field(superblock, 24, 4);
    const std::uint64_t firstDataBlock = Field(superblock, 20, 4);
    const std::uint64_t blocksPerGroup = Field(superblock, 32, 4);
    const std::uint64_t incompat = Field(superblock, 96, 4);
    std::uint64_t blocks = Field(superblock, 4, 4);
    if ((incompat & Incompat64Bit) != 0)
        blocks |= Field(superblock, 0x150, 4) << 32;
    const std::uint64_t descriptorSize =
        (incompat & Incompat64Bit) != 0 ? Field(superblock, 254, 2) : 32;
    // Without a second group there is no backup; with meta_bg the descriptors lie elsewhere.
    if (logBlockSize > 6 || blocksPerGroup == 0 || descriptorSize < 32 ||
        (incompat & IncompatMetaGroups) != 0 || blocks <= firstDataBlock + blocksPerGroup)
        return {};
    const std::int64_t blockSize = std::int64_t{1024} << logBlockSize;
    const std::uint64_t groups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
    return {{{At(volumeOffset, firstDataBlock + 1, blockSize),
              SaturatingProduct(groups, static_cast<std::int64_t>(descriptorSize))},
             At(volumeOffset, firstDataBlock + blocksPerGroup + 1, blockSize)}};
}

} // namespace

std::vector<BackupCopy> BootRecordBackups(std::int64_t volumeOffset, std::int64_t volumeLength) {
    std::vector<BackupCopy> backups = {
        {{volumeOffset, Sector}, volumeOffset + volumeLength - Sector},
        {{volumeOffset, Sector}, volumeOffset + 6 * Sector},
    };
    // The second group begins at block 8193 with blocks of 1 KiB, else at block 8 x the block
    // size (one block of bitmap holds that many blocks).
    const ByteRange superblock{volumeOffset + SuperblockOffset, SuperblockLength};
    backups.push_back({superblock, volumeOffset + 8193 * 1024});
    for (const std::int64_t blockSize : {2048, 4096, 8192, 16384, 32768, 65536})
        backups.push_back({superblock, volumeOffset + 8 * blockSize * blockSize});
    return backups;
}

std::vector<BackupCopy> StructureBackups(const VolumeKind& kind, std::int64_t volumeOffset,
                                         std::span<const std::byte> start) {
    if (kind.type == TSK_FS_TYPE_FAT_DETECT)
        return FatBackups(volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_NTFS)
        return NtfsBackups(volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_EXT_DETECT)
        return ExtBackups(volumeOffset, start);
    return {};
}
