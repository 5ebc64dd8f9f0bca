/*
 * Works out where a volume's spare copies lie, as pairs of a first copy's byte range and the
 * offset where its backup starts. BootRecordBackups needs only the volume's offset and length and
 * lists fixed places for several kinds at once, as the kind cannot be told while the boot record
 * is unreadable. StructureBackups needs the recognised kind and the volume's first bytes, whose
 * numbers place the tables. An empty list means that no backup could be placed.
 */
#include "filesystems/BackupLocations.h"

#include "filesystems/BootRecords.h"
#include "filesystems/SaturatingMath.h"

#include <optional>

namespace {

constexpr std::int64_t Sector = 512;
constexpr std::int64_t SuperblockOffset = 1024;
constexpr std::int64_t SuperblockLength = 1024;

// The units come from the disk, so product and sum saturate: a damaged count must not wrap round
// to an offset that looks valid.
std::int64_t At(std::int64_t volumeOffset, std::uint64_t units, std::int64_t unitSize) {
    return SaturatingSum(volumeOffset, SaturatingProduct(units, unitSize));
}

std::vector<BackupCopy> FatBackups(std::int64_t volumeOffset, std::span<const std::byte> boot) {
    const std::optional<FatBootSector> fat = ReadFatBootSector(boot);
    if (!fat || fat->tables < 2)
        return {};
    // With 32 reserved sectors of 512 bytes and tables of 1000 sectors, the first table is the
    // 512000 bytes at 16384 and the second begins at sector 1032, byte 528384.
    return {{{At(volumeOffset, fat->reservedSectors, fat->bytesPerSector),
              SaturatingProduct(fat->tableSectors, fat->bytesPerSector)},
             At(volumeOffset, fat->reservedSectors + fat->tableSectors, fat->bytesPerSector)}};
}

std::vector<BackupCopy> NtfsBackups(std::int64_t volumeOffset, std::span<const std::byte> boot) {
    const std::optional<NtfsBootSector> ntfs = ReadNtfsBootSector(boot);
    if (!ntfs)
        return {};
    // The mirror holds the first four records: $MFT, $MFTMirr, $LogFile and $Volume.
    return {{{At(volumeOffset, ntfs->mftCluster, ntfs->clusterSize), 4 * ntfs->recordSize},
             At(volumeOffset, ntfs->mirrorCluster, ntfs->clusterSize)}};
}

std::vector<BackupCopy> ExtBackups(std::int64_t volumeOffset, std::span<const std::byte> start) {
    const std::optional<ExtSuperblock> ext = ReadExtSuperblock(start);
    // Without a second group there is no backup.
    if (!ext || ext->groups < 2)
        return {};
    // With firstDataBlock 0 and 32768 blocks per group, the descriptors at block 1 have their
    // backup at block 32769.
    return {{{At(volumeOffset, ext->DescriptorsBlock(), ext->blockSize),
              SaturatingProduct(ext->groups, static_cast<std::int64_t>(ext->descriptorSize))},
             At(volumeOffset, ext->DescriptorsBlock() + ext->blocksPerGroup, ext->blockSize)}};
}

} // namespace

std::vector<BackupCopy> BootRecordBackups(std::int64_t volumeOffset, std::int64_t volumeLength) {
    std::vector<BackupCopy> backups = {
        {{volumeOffset, Sector}, volumeOffset + volumeLength - Sector},
        {{volumeOffset, Sector}, volumeOffset + 6 * Sector},
        {{volumeOffset, Sector}, volumeOffset + 12 * Sector}, // exFAT's backup boot region
    };
    // The second group begins at block 8193 with blocks of 1 KiB, else at block 8 x the block
    // size (one block of bitmap holds that many blocks).
    const ByteRange superblock{volumeOffset + SuperblockOffset, SuperblockLength};
    backups.push_back({superblock, volumeOffset + 8193 * 1024});
    // A bitmap block of 2048 bytes has 16384 bits, so the second group starts at 16384 x 2048 =
    // 33554432.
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
