#include "filesystems/KnownStructures.h"

#include "filesystems/BootRecords.h"
#include "filesystems/ImageVolumes.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/TskHandles.h"
#include "filesystems/VolumeExtents.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::uint64_t DescriptorsPerRead = 16384;

} // namespace

std::vector<ByteRange> ExtStructures(SourceReads& reads, std::int64_t volumeOffset,
                                     std::span<const std::byte> start) {
    const std::optional<ExtSuperblock> ext = ReadExtSuperblock(start);
    if (!ext)
        return {};
    const auto at = [&](std::uint64_t block) {
        return SaturatingSum(volumeOffset, SaturatingProduct(block, ext->blockSize));
    };

    // The boot block, the superblock and the descriptors right after it.
    const std::int64_t descriptorsStart = at(ext->DescriptorsBlock());
    const std::int64_t descriptorBytes =
        SaturatingProduct(ext->groups, static_cast<std::int64_t>(ext->descriptorSize));
    std::vector<ByteRange> ranges = {
        {volumeOffset, descriptorsStart + descriptorBytes - volumeOffset}};
    const std::int64_t inodeTableBytes =
        SaturatingProduct(ext->inodesPerGroup, static_cast<std::int64_t>(ext->inodeSize));
    // The descriptors are read a batch at a time: their table may be large on a large volume.
    std::vector<std::byte> batch;
    for (std::uint64_t first = 0; first < ext->groups; first += DescriptorsPerRead) {
        const std::uint64_t count = std::min(DescriptorsPerRead, ext->groups - first);
        batch.resize(static_cast<std::size_t>(count * ext->descriptorSize));
        if (!reads.Read(descriptorsStart + static_cast<std::int64_t>(first * ext->descriptorSize),
                        batch))
            return ranges;
        for (std::uint64_t group = 0; group < count; ++group) {
            const ExtGroupDescriptor descriptor =
                ReadExtGroupDescriptor(std::span<const std::byte>(batch).subspan(
                    static_cast<std::size_t>(group * ext->descriptorSize), ext->descriptorSize));
            ranges.push_back({at(descriptor.blockBitmap), ext->blockSize});
            ranges.push_back({at(descriptor.inodeBitmap), ext->blockSize});
            ranges.push_back({at(descriptor.inodeTable), inodeTableBytes});
        }
    }
    return ranges;
}

std::vector<ByteRange> FatStructures(std::int64_t volumeOffset,
                                     std::span<const std::byte> bootSector) {
    const std::optional<FatBootSector> fat = ReadFatBootSector(bootSector);
    if (!fat)
        return {};
    // Everything from the boot sector to the end of the fixed root folder lies together.
    const std::uint64_t sectors = fat->reservedSectors + fat->tables * fat->tableSectors;
    const std::int64_t length = SaturatingSum(SaturatingProduct(sectors, fat->bytesPerSector),
                                              SaturatingProduct(fat->rootEntries, 32));
    return {{volumeOffset, length}};
}

std::vector<ByteRange> FatAllocationTables(std::int64_t volumeOffset,
                                           std::span<const std::byte> bootSector) {
    const std::optional<FatBootSector> fat = ReadFatBootSector(bootSector);
    if (!fat)
        return {};
    return {
        {SaturatingSum(volumeOffset, SaturatingProduct(fat->reservedSectors, fat->bytesPerSector)),
         SaturatingProduct(fat->tables * fat->tableSectors, fat->bytesPerSector)}};
}

std::vector<ByteRange> ExFatStructures(std::int64_t volumeOffset,
                                       std::span<const std::byte> bootSector) {
    constexpr std::uint64_t BootRegionsSectors = 24;
    const std::optional<ExFatBootSector> exFat = ReadExFatBootSector(bootSector);
    if (!exFat)
        return {};
    const auto sectors = [&](std::uint64_t sector) {
        return SaturatingSum(volumeOffset, SaturatingProduct(sector, exFat->bytesPerSector));
    };
    const std::int64_t heap = sectors(exFat->heapSector);
    return {{volumeOffset, SaturatingProduct(BootRegionsSectors, exFat->bytesPerSector)},
            {sectors(exFat->tableSector),
             SaturatingProduct(exFat->tableSectors * exFat->tables, exFat->bytesPerSector)},
            {SaturatingSum(heap, SaturatingProduct(exFat->rootCluster - 2, exFat->clusterSize)),
             exFat->clusterSize}};
}

std::vector<ByteRange> TablesAtFixedPlaces(SourceReads& reads, std::int64_t volumeOffset,
                                           const VolumeKind& kind,
                                           std::span<const std::byte> start) {
    if (kind.type == TSK_FS_TYPE_EXT_DETECT)
        return ExtStructures(reads, volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_FAT_DETECT)
        return FatStructures(volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_EXFAT)
        return ExFatStructures(volumeOffset, start);
    return {};
}

namespace {

void AppendRunsOf(TSK_FS_INFO& fileSystem, TSK_INUM_T address, std::vector<ByteRange>& ranges) {
    const TskFile file(tsk_fs_file_open_meta(&fileSystem, nullptr, address));
    const TSK_FS_ATTR* data = file ? tsk_fs_file_attr_get(file.get()) : nullptr;
    if (data != nullptr)
        AppendStoredRuns(*data, fileSystem, ranges);
    tsk_error_reset();
}

} // namespace

std::vector<ByteRange> TablesOfOpenFileSystem(TSK_FS_INFO& fileSystem) {
    std::vector<ByteRange> ranges;
    if (TSK_FS_TYPE_ISNTFS(fileSystem.ftype)) {
        // $MFT, $MFTMirr and $Bitmap.
        for (const TSK_INUM_T address : {TSK_INUM_T{0}, TSK_INUM_T{1}, TSK_INUM_T{6}})
            AppendRunsOf(fileSystem, address, ranges);
    } else if (fileSystem.ftype == TSK_FS_TYPE_EXFAT) {
        const TskDirectory root(tsk_fs_dir_open_meta(&fileSystem, fileSystem.root_inum));
        tsk_error_reset();
        const std::size_t count = root ? tsk_fs_dir_getsize(root.get()) : 0;
        for (std::size_t index = 0; index < count; ++index) {
            const TSK_FS_NAME* name = tsk_fs_dir_get_name(root.get(), index);
            if (name != nullptr && name->name != nullptr &&
                IsFileSystemsOwnName(fileSystem, *name, fileSystem.root_inum))
                AppendRunsOf(fileSystem, name->meta_addr, ranges);
        }
    }
    return ranges;
}
