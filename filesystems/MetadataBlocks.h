#pragma once

#include "filesystems/LostRanges.h"
#include "filesystems/ScanBudget.h"
#include "rescuemap/ByteRange.h"

#include <span>
#include <tsk/libtsk.h>
#include <vector>

// The spans of the file system's own table blocks (superblocks, group descriptors, inode
// tables, allocation tables: whatever the file system flags as metadata, and the tables
// known from their places, wherever flex_bg put them) that overlap a lost range, as image
// ranges, without the parts in listed (already reported as system files or directories).
// Only blocks under lost ranges are looked at.
std::vector<ByteRange> LostMetadataSpans(TSK_FS_INFO& fileSystem, const LostRanges& lost,
                                         std::span<const ByteRange> knownTables,
                                         const LostRanges& listed, ScanBudget& budget);
