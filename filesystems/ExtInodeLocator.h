#pragma once

#include "filesystems/BootRecords.h"
#include "filesystems/MetadataLocator.h"

#include <cstdint>
#include <unordered_map>

// ext2/3/4 inodes: inode n is entry (n - 1) mod inodes-per-group of the inode table of
// group (n - 1) / inodes-per-group, whose block the group's descriptor gives.
class ExtInodeLocator final : public MetadataLocator {
public:
    static std::unique_ptr<MetadataLocator> Open(TSK_FS_INFO& fileSystem, const LostRanges& lost);

    bool EntryLost(TSK_INUM_T address) override;
    // Not an inode claiming more bytes than the file system holds, nor a symbolic link of
    // more than a block (a path): the library would allocate what it claims.
    bool MayLoad(TSK_INUM_T address) override;

private:
    ExtInodeLocator(TSK_FS_INFO& fileSystem, const ExtSuperblock& superblock,
                    const LostRanges& lost);

    // Bytes into the file system of the group's inode table; -1 when its descriptor is
    // lost or unreadable.
    std::int64_t InodeTableOf(std::uint64_t group);
    // Bytes into the file system of the inode; -1 when its table is not known.
    std::int64_t InodeAt(TSK_INUM_T address);

    TSK_FS_INFO& m_fileSystem;
    ExtSuperblock m_superblock;
    const LostRanges& m_lost;
    std::unordered_map<std::uint64_t, std::int64_t> m_inodeTables;
};
