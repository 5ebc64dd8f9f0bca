#pragma once

#include "filesystems/BootRecords.h"
#include "filesystems/DataRuns.h"
#include "filesystems/LostRanges.h"

#include <memory>
#include <span>
#include <tsk/libtsk.h>

// FAT links each cluster of a file to the next in its allocation table: where the entries of
// a file's clusters cannot be read (from either copy of the table), the chain the library
// followed through them may be wrong, and the place of the file's content is not known.
class FatChains {
public:
    // Null for a file system other than FAT12/16/32 or a boot sector that makes no sense.
    static std::unique_ptr<FatChains> For(TSK_FS_INFO& fileSystem, const LostRanges& lost);

    // True when the table entries of any cluster of the runs are lost. runs: in the file
    // system's blocks, which on FAT are sectors.
    bool ChainLost(std::span<const DataRun> runs) const;

private:
    FatChains(const FatBootSector& boot, std::int64_t tableOffset, std::uint64_t firstDataSector,
              int entryBits, const LostRanges& lost);

    FatBootSector m_boot;
    std::int64_t m_tableOffset; // the first table, in the image
    std::uint64_t m_firstDataSector;
    int m_entryBits; // 12, 16 or 32
    const LostRanges& m_lost;
};
