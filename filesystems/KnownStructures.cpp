/*
 * Works out which bytes of the source hold a volume's own tables, such as allocation maps, inode
 * tables and the root folder. For ext, FAT and exFAT it goes by the boot record or superblock in
 * the volume's first bytes, and TablesAtFixedPlaces picks the function by the detected kind. NTFS
 * keeps its tables as files, so TablesOfOpenFileSystem needs the file system opened first. Ranges
 * are positions in the source, not in the volume, and are neither sorted nor merged here. A boot
 * record that cannot be read gives an empty list.
 */
#include "filesystems/KnownStructures.h"

#include "filesystems/BootRecords.h"
#include "filesystems/LittleEndian.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/TskHandles.h"
#include "filesystems/VolumeExtents.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// With descriptors of 32 bytes a full batch is 524,288 bytes, with 64 bytes twice that.
constexpr std::uint64_t DescriptorsPerRead = 16384;

} // namespace

std::vector<ByteRange> ExtStructures(SourceReads& reads, std::int64_t volumeOffset,
                                     std::span<const std::byte> start) {
    const std::optional<ExtSuperblock> ext = ReadExtSuperblock(start);
    if (!ext)
        return {};
    // Turns a block number of the volume into a source position: block 3 of 4096 bytes in a volume
    // at 1,048,576 lies at 1,060,864.
    const auto at = [&](std::uint64_t block) {
        return SaturatingSum(volumeOffset, SaturatingProduct(block, ext->blockSize));
    };

    // The boot block, the superblock and the descriptors right after it.
    const std::int64_t descriptorsStart = at(ext->DescriptorsBlock());
    const std::int64_t descriptorBytes =
        SaturatingProduct(ext->groups, static_cast<std::int64_t>(ext->descriptorSize));
    // One range from the volume's first byte to the end of the descriptors. With descriptors from
    // block 1 of 4096 bytes and 100 groups of 32 bytes each, it is 4096 + 3200 = 7296 bytes long.
    std::vector<ByteRange> ranges = {
        {volumeOffset, descriptorsStart + descriptorBytes - volumeOffset}};
    // The same for each group: 8192 inodes of 256 bytes make a table of 2,097,152 bytes.
    const std::int64_t inodeTableBytes =
        SaturatingProduct(ext->inodesPerGroup, static_cast<std::int64_t>(ext->inodeSize));
    // No more groups than the source can hold, whatever the superblock says.
    const auto groupBytes =
        static_cast<std::uint64_t>(SaturatingProduct(ext->blocksPerGroup, ext->blockSize));
    const auto sourceBytes =
        static_cast<std::uint64_t>(std::max<std::int64_t>(reads.Length() - volumeOffset, 0));
    // The added one covers a last group that is only partly there. A source with 1,000,000,000
    // bytes from the volume's start and groups of 134,217,728 bytes gives 7 + 1 = 8 groups at
    // most.
    const std::uint64_t groups = std::min(ext->groups, sourceBytes / groupBytes + 1);
    // The descriptors are read a batch at a time: their table may be large on a large volume.
    std::vector<std::byte> batch;
    for (std::uint64_t first = 0; first < groups; first += DescriptorsPerRead) {
        // The last batch takes what is left: 20,000 groups are read as 16,384 and then 3,616.
        const std::uint64_t count = std::min(DescriptorsPerRead, groups - first);
        batch.resize(static_cast<std::size_t>(count * ext->descriptorSize));
        // An unreadable batch ends the search, but what was found so far is kept, at least the
        // range from the boot block to the descriptors.
        if (!reads.Read(descriptorsStart + static_cast<std::int64_t>(first * ext->descriptorSize),
                        batch))
            return ranges;
        for (std::uint64_t group = 0; group < count; ++group) {
            const ExtGroupDescriptor descriptor =
                ReadExtGroupDescriptor(std::span<const std::byte>(batch).subspan(
                    static_cast<std::size_t>(group * ext->descriptorSize), ext->descriptorSize));
            // Each bitmap takes exactly one block. The descriptor gives their places and the inode
            // table's, which need not lie within the group itself.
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
    // With 1 reserved sector, two tables of 250 sectors of 512 bytes and 512 root entries, this is
    // 501 × 512 + 512 × 32 = 272,896 bytes. FAT32 has no fixed root folder and states 0 root
    // entries, so the second part adds nothing.
    const std::int64_t length = SaturatingSum(SaturatingProduct(sectors, fat->bytesPerSector),
                                              SaturatingProduct(fat->rootEntries, 32));
    return {{volumeOffset, length}};
}

std::vector<ByteRange> FatAllocationTables(std::int64_t volumeOffset,
                                           std::span<const std::byte> bootSector) {
    const std::optional<FatBootSector> fat = ReadFatBootSector(bootSector);
    if (!fat)
        return {};
    // Only the tables, without the reserved sectors before them or the root folder after. One
    // reserved sector and two tables of 250 sectors of 512 bytes give 256,000 bytes from byte 512
    // of the volume.
    return {
        {SaturatingSum(volumeOffset, SaturatingProduct(fat->reservedSectors, fat->bytesPerSector)),
         SaturatingProduct(fat->tables * fat->tableSectors, fat->bytesPerSector)}};
}

namespace {

// The tables the entries of exFAT's root folder name, by entry type: 0x81 the allocation
// bitmap, 0x82 the up-case table. Each lies in clusters one after the other.
std::vector<ByteRange> ExFatRootTables(SourceReads& reads, std::int64_t volumeOffset,
                                       const ExFatBootSector& exFat,
                                       std::initializer_list<std::uint64_t> types) {
    constexpr std::size_t EntrySize = 32;
    // Clusters are numbered from 2, so cluster 5 starts three clusters into the heap. The
    // subtraction is unsigned: a number below 2 would wrap round to a huge one.
    const auto clusterAt = [&](std::uint64_t cluster) {
        return SaturatingSum(
            SaturatingSum(volumeOffset, SaturatingProduct(exFat.heapSector, exFat.bytesPerSector)),
            SaturatingProduct(cluster - 2, exFat.clusterSize));
    };
    // One cluster of the root folder is read, and only entries in it are considered. If it cannot
    // be read, no tables are named.
    std::vector<std::byte> root(static_cast<std::size_t>(exFat.clusterSize));
    if (!reads.Read(clusterAt(exFat.rootCluster), root))
        return {};
    std::vector<ByteRange> tables;
    for (std::size_t at = 0; at + EntrySize <= root.size(); at += EntrySize) {
        const std::span<const std::byte> entry = std::span(root).subspan(at, EntrySize);
        // The whole type byte is compared, including its top bit, which marks an entry in use; a
        // deleted bitmap entry reads 0x01 and does not match.
        const std::uint64_t type = Field(entry, 0, 1);
        if (type == 0)
            break; // the end of the folder
        const std::uint64_t cluster = Field(entry, 20, 4);
        const std::uint64_t length = Field(entry, 24, 8);
        // The test for cluster >= 2 has to come before the subtraction. A cluster outside the
        // heap, or a length beyond the size of the whole heap, marks a damaged entry, which is
        // passed over.
        if (std::find(types.begin(), types.end(), type) != types.end() && cluster >= 2 &&
            cluster - 2 < exFat.clusters && length <= exFat.clusters * exFat.clusterSize)
            tables.push_back({clusterAt(cluster), static_cast<std::int64_t>(length)});
    }
    return tables;
}

} // namespace

std::vector<ByteRange> ExFatStructures(SourceReads& reads, std::int64_t volumeOffset,
                                       std::span<const std::byte> bootSector) {
    // The main boot region and its backup, 12 sectors each: 12,288 bytes with sectors of 512.
    constexpr std::uint64_t BootRegionsSectors = 24;
    const std::optional<ExFatBootSector> exFat = ReadExFatBootSector(bootSector);
    if (!exFat)
        return {};
    const auto sectors = [&](std::uint64_t sector) {
        return SaturatingSum(volumeOffset, SaturatingProduct(sector, exFat->bytesPerSector));
    };
    const std::int64_t heap = sectors(exFat->heapSector);
    // These three follow from the boot sector alone: the boot regions, the allocation tables as
    // one range, and the first cluster of the root folder. They are returned even when the root
    // folder cannot be read for the tables it names.
    std::vector<ByteRange> ranges = {
        {volumeOffset, SaturatingProduct(BootRegionsSectors, exFat->bytesPerSector)},
        {sectors(exFat->tableSector),
         SaturatingProduct(exFat->tableSectors * exFat->tables, exFat->bytesPerSector)},
        {SaturatingSum(heap, SaturatingProduct(exFat->rootCluster - 2, exFat->clusterSize)),
         exFat->clusterSize}};
    const std::vector<ByteRange> named = ExFatRootTables(reads, volumeOffset, *exFat, {0x81, 0x82});
    ranges.insert(ranges.end(), named.begin(), named.end());
    return ranges;
}

std::vector<ByteRange> ExFatAllocationBitmaps(SourceReads& reads, std::int64_t volumeOffset,
                                              std::span<const std::byte> bootSector) {
    const std::optional<ExFatBootSector> exFat = ReadExFatBootSector(bootSector);
    if (!exFat)
        return {};
    // Leaves out the up-case table, which says nothing about which clusters are in use.
    return ExFatRootTables(reads, volumeOffset, *exFat, {0x81});
}

std::vector<ByteRange> TablesAtFixedPlaces(SourceReads& reads, std::int64_t volumeOffset,
                                           const VolumeKind& kind,
                                           std::span<const std::byte> start) {
    // Expects the general detection types for ext and FAT, not an exact one such as
    // TSK_FS_TYPE_FAT32, which would fall through to the empty list. So does NTFS, whose tables
    // TablesOfOpenFileSystem finds.
    if (kind.type == TSK_FS_TYPE_EXT_DETECT)
        return ExtStructures(reads, volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_FAT_DETECT)
        return FatStructures(volumeOffset, start);
    if (kind.type == TSK_FS_TYPE_EXFAT)
        return ExFatStructures(reads, volumeOffset, start);
    return {};
}

namespace {

// Adds the places where the file's default data attribute is stored. A file that cannot be opened,
// or has no such attribute, adds nothing, so one damaged table does not keep the others from being
// found. The attribute belongs to file, which therefore has to stay open until its runs are read.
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
    // The places come from each file's own runs, so a table in several fragments can give several
    // ranges. Other file systems get an empty list.
    if (TSK_FS_TYPE_ISNTFS(fileSystem.ftype)) {
        // $MFT, $MFTMirr and $Bitmap.
        for (const TSK_INUM_T address : {TSK_INUM_T{0}, TSK_INUM_T{1}, TSK_INUM_T{6}})
            AppendRunsOf(fileSystem, address, ranges);
    }
    return ranges;
}
