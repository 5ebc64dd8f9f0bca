#pragma once

#include "filesystems/DataRuns.h"
#include "filesystems/FatChains.h"
#include "filesystems/LostRanges.h"
#include "filesystems/MetadataLocator.h"
#include "filesystems/TskHandles.h"
#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <memory>
#include <tsk/libtsk.h>
#include <vector>

// What the lost ranges cost one file or directory.
struct FileDamage {
    std::int64_t size = -1;        // bytes of content; -1 when unknown
    std::int64_t bytesLost = 0;    // -1 when unknown: where the content lies is lost itself
    bool metadataLost = false;     // its own entry or its block map overlaps a lost range
    bool sizeImpossible = false;   // it claims more than its file system can hold
    std::vector<ByteRange> ranges; // where it lies in the image, when asked for

    bool Hit() const { return metadataLost || bytesLost != 0; }
};

// Weighs the files of one file system against the lost ranges of its image: their content
// (named streams aside), the maps that say where the content lies (indirect blocks, extent
// nodes, attribute lists, FAT's cluster chains), and their own entries where the file system
// keeps those in tables of their own. A size below zero or beyond what the file system holds,
// and runs that end before the content does, leave the content's place unknown.
class FileAssessor {
public:
    FileAssessor(TSK_FS_INFO& fileSystem, const LostRanges& lost);

    // file may be null (its entry could not be opened): then its metadata counts as lost.
    FileDamage Assess(TSK_FS_FILE* file, TSK_INUM_T address, bool directory, bool keepRanges);

    // The entry at address, the entry listed at index of a folder, a folder: loaded by the
    // library unless the entry's own numbers say it must not be (see MetadataLocator::MayLoad);
    // null then, as when it cannot be loaded.
    TskFile Open(TSK_INUM_T address);
    TskFile OpenListed(TSK_FS_DIR& folder, std::size_t index);
    TskDirectory OpenFolder(TSK_INUM_T address);

    // The lost parts of a file's content, as ranges of positions within the file, in order.
    std::vector<ByteRange> LostInContent(TSK_FS_FILE& file);

private:
    TSK_FS_INFO& m_fileSystem;
    const LostRanges& m_lost;
    BlockGeometry m_geometry;
    std::int64_t m_fileSystemBytes;
    std::unique_ptr<MetadataLocator> m_locator;
    std::unique_ptr<FatChains> m_chains;
};
