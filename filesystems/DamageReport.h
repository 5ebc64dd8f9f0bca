#pragma once

#include "filesystems/Volume.h"

#include <cstdint>
#include <string>
#include <vector>

// What a damaged-files scan found. The report holds no text: kinds, states and reasons
// are codes that each front end turns into its own words.

enum class EntryKind {
    File,           // a file whose content lost bytes or whose metadata is lost
    Directory,      // a directory whose own data or metadata is lost: files in it may be missing
    SystemFile,     // a file the file system keeps for itself ($MFT, $FAT1 ...)
    MetadataBlocks, // blocks of the file system's tables (inode tables, allocation tables ...)
    PartitionTable, // sectors of the partition table
};

struct DamagedEntry {
    EntryKind kind = EntryKind::File;
    std::int32_t volume = -1;    // index into DamageReport::volumes; -1 for the partition table
    std::string path;            // "/dir/name" within its volume (UTF-8); empty for blocks
    std::int64_t offset = -1;    // image offset of blocks and tables; -1 for files
    std::int64_t size = -1;      // bytes of content (of a file) or of blocks; -1 when unknown
    std::int64_t bytesLost = -1; // -1 when unknown: where the content lies is lost itself
    bool metadataLost = false;   // its own metadata entry or its block map overlaps a lost range
};

// Why the list may be incomplete; several may hold at once.
enum PartialReason : unsigned {
    PartialNone = 0,
    PartialWorkLimit = 1u << 0,   // more files or lost blocks than the limits allow to look at
    PartialEntryLimit = 1u << 1,  // more damaged entries than the limit allows to list
    PartialCancelled = 1u << 2,   // the progress callback asked to stop
    PartialOutOfMemory = 1u << 3, // memory ran out during the scan
    PartialDamagedDirectory =
        1u << 4,                 // a directory lost data or metadata: its files may be unnamed
    PartialCorrupt = 1u << 5,    // a directory or file could not be read (corrupt file system)
    PartialDepthLimit = 1u << 6, // directories nested deeper than the limit
    PartialUdfNotRead = 1u << 7, // a disc with both ISO 9660 and UDF: files only in UDF are unseen
};

enum class ScanOutcome {
    Done,            // at least one file system was read (see each volume)
    ImageUnreadable, // the image cannot be opened
    NoFileSystem,    // no partition table and no file system recognised
    NotSupported,    // only file systems this program cannot list
};

struct DamageReport {
    ScanOutcome outcome = ScanOutcome::Done;
    unsigned partialReasons = PartialNone;
    std::vector<Volume> volumes;
    std::vector<DamagedEntry> files;      // every file that lost bytes, in walk order
    std::vector<DamagedEntry> structures; // directories, system files, tables and blocks hit
    std::int64_t filesVisited = 0;

    bool Partial() const { return partialReasons != PartialNone; }
};
