#pragma once

#include "engine/FileSystemGuide.h"
#include "filesystems/VolumeKind.h"
#include "rescuemap/ByteRange.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <tsk/libtsk.h>
#include <vector>

// The tables a file system keeps for itself, found from their fixed places before The Sleuth
// Kit walks anything, as image ranges: read first and in disk order, they cost a few long
// reads instead of many scattered ones during the walk. Ranges may reach past the source;
// nothing here trusts the numbers it reads for more than where to read.

// ext2/3/4: the superblock and group descriptors, and each group's bitmaps and inode table as
// the descriptors place them (wherever flex_bg puts them). start: the volume's first 2048
// bytes; the descriptors are read through reads.
std::vector<ByteRange> ExtStructures(SourceReads& reads, std::int64_t volumeOffset,
                                     std::span<const std::byte> start);

// FAT: the reserved sectors, every copy of the allocation table and the fixed root folder of
// FAT12/16. bootSector: the volume's first 512 bytes.
std::vector<ByteRange> FatStructures(std::int64_t volumeOffset,
                                     std::span<const std::byte> bootSector);

// FAT: every copy of the allocation table, which is also where FAT says what is in use.
std::vector<ByteRange> FatAllocationTables(std::int64_t volumeOffset,
                                           std::span<const std::byte> bootSector);

// exFAT: the boot region and its backup, the allocation tables, the first cluster of the
// root folder and the tables its entries name (the allocation bitmap, the up-case table),
// read through reads. bootSector: the volume's first 512 bytes.
std::vector<ByteRange> ExFatStructures(SourceReads& reads, std::int64_t volumeOffset,
                                       std::span<const std::byte> bootSector);

// exFAT: where its allocation bitmaps lie, from the entries of the root folder's first
// cluster, read through reads.
std::vector<ByteRange> ExFatAllocationBitmaps(SourceReads& reads, std::int64_t volumeOffset,
                                              std::span<const std::byte> bootSector);

// The tables of a volume of the named kind found from their fixed places, before the file
// system is opened: the three above. start: the volume's first VolumeKindBytes bytes.
std::vector<ByteRange> TablesAtFixedPlaces(SourceReads& reads, std::int64_t volumeOffset,
                                           const VolumeKind& kind,
                                           std::span<const std::byte> start);

// The tables found only once the file system is open: NTFS's $MFT, $MFTMirr and $Bitmap.
std::vector<ByteRange> TablesOfOpenFileSystem(TSK_FS_INFO& fileSystem);
