#pragma once

#include "filesystems/LostRanges.h"

#include <memory>
#include <tsk/libtsk.h>

// Tells whether a file's own metadata entry lies in a lost range, for the file systems
// that keep entries in tables of their own: NTFS (the MFT) and ext2/3/4 (inode tables).
// Elsewhere (FAT, ISO 9660) the entry sits in its directory's data, which the walk
// checks as the directory's.
class MetadataLocator {
public:
    virtual ~MetadataLocator() = default;

    // Null when entries live in directories or the layout is not one this program knows.
    static std::unique_ptr<MetadataLocator> For(TSK_FS_INFO& fileSystem, const LostRanges& lost);

    // True when the entry overlaps a lost range, or when the table that says where it
    // lies does (its location then cannot be trusted).
    virtual bool EntryLost(TSK_INUM_T address) = 0;

    // False for an entry The Sleuth Kit must not be asked to load: one whose own numbers
    // would have the library allocate or read what the disk does not hold (a link of
    // gigabytes). Such an entry's state is unknown.
    virtual bool MayLoad(TSK_INUM_T /*address*/) { return true; }
};
