#pragma once

#include "engine/FileSystemGuide.h"

// Finds the files with The Sleuth Kit: the partition table (GPT or DOS, its GPT backup at the
// source's end read too), then in each partition, or in the source as a whole, a file system
// of a kind named from its first bytes (NTFS, FAT, exFAT, ext2/3/4). Its own tables are read
// first from where they are known to lie, then the library opens it and walks its allocation
// tables and all its names; each walk reads through the job, so that what it reads is
// rescued on the way, in the order it is needed. Where a first copy cannot be read and the
// file system keeps a backup (the boot record, FAT's second table, NTFS's $MFTMirr, ext's
// backup superblock and descriptors), the backup stands in for it.
class SleuthKitGuide final : public FileSystemGuide {
public:
    Survey Explore(SourceReads& source) override;
};
