#pragma once

#include "filesystems/TskHandles.h"
#include "filesystems/Volume.h"
#include "rescuemap/ByteRange.h"

#include <tsk/libtsk.h>
#include <vector>

// The volumes of an image: the partitions of its partition table (GPT, else any table The
// Sleuth Kit knows), or else the image itself as one volume.
struct PartitionLayout {
    std::vector<Volume> volumes;
    std::vector<ByteRange> tables; // where the partition tables themselves lie
    bool gpt = false;              // a GPT, whose backup lies at the image's end
};

PartitionLayout FindVolumes(TSK_IMG_INFO& image);

// The kind of a file system The Sleuth Kit opened.
FileSystemKind KindOf(TSK_FS_TYPE_ENUM type);

// The entries "." and ".." a folder keeps of itself and its parent: a "." naming the folder,
// a ".." naming a folder. An entry merely named so (a crafted or damaged one) is a file of
// the user's, which the target gives a name it can hold.
bool IsFolderLink(const TSK_FS_NAME& name, TSK_INUM_T folder);

// A name the file system keeps for itself, or one The Sleuth Kit makes up: its own files
// ($MFT, $CatalogFile… among the first entries of an NTFS or HFS+ root folder, exFAT's
// allocation bitmap and up-case table) and the library's virtual entries ($FAT1,
// $OrphanFiles…). folder is where the name was found.
bool IsFileSystemsOwnName(const TSK_FS_INFO& fileSystem, const TSK_FS_NAME& name,
                          TSK_INUM_T folder);

// The bytes a file of the file system can hold at most: its blocks, as far as the image
// holds them.
std::int64_t BytesHeld(const TSK_FS_INFO& fileSystem);

// Opens the folder at address, unless its entry claims a size below zero or beyond what the
// file system holds: the library would build a map of terabytes for it first. Null when it
// cannot be opened.
TskDirectory OpenFolder(TSK_FS_INFO& fileSystem, TSK_INUM_T address);

// True when positions in the file system are plain multiples of its block size: raw CD
// sectors carry headers around each block, which no position here accounts for.
bool HasPlainBlocks(const TSK_FS_INFO& fileSystem);
