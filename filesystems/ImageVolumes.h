#pragma once

#include "filesystems/DamageReport.h"
#include "filesystems/TskHandles.h"
#include "rescuemap/ByteRange.h"

#include <tsk/libtsk.h>
#include <vector>

// The volumes of an image: the partitions of its partition table (GPT, else any table The
// Sleuth Kit knows), or else the image itself as one volume. tables, when given, receives
// where the partition tables themselves lie.
std::vector<Volume> VolumesOf(TSK_IMG_INFO& image, std::vector<ByteRange>* tables = nullptr);

// The file system of the volume at offset, of the kinds people keep files on (NTFS, FAT,
// exFAT, ext2/3/4, ISO 9660, HFS+); null when none opens. Each kind is tried on its own:
// detecting any kind at all also probes for flash file systems, which reads more and
// leaks memory inside the library.
TskFileSystem OpenFileSystem(TSK_IMG_INFO& image, std::int64_t offset);

// The kind of a file system The Sleuth Kit opened.
FileSystemKind KindOf(TSK_FS_TYPE_ENUM type);

// "." and "..".
bool IsDotName(const char* name);

// A name the file system keeps for itself, or one The Sleuth Kit makes up: its own files
// ($MFT, $CatalogFile… among the first entries of an NTFS or HFS+ root folder) and the
// library's virtual entries ($FAT1, $OrphanFiles…). folder is where the name was found.
bool IsFileSystemsOwnName(const TSK_FS_INFO& fileSystem, const TSK_FS_NAME& name,
                          TSK_INUM_T folder);

// True when positions in the file system are plain multiples of its block size: raw CD
// sectors carry headers around each block, which no position here accounts for.
bool HasPlainBlocks(const TSK_FS_INFO& fileSystem);
