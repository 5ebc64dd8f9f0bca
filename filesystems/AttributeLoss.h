#pragma once

#include "filesystems/DataRuns.h"
#include "filesystems/LostRanges.h"

#include <cstdint>
#include <span>
#include <tsk/libtsk.h>
#include <vector>

// What the lost ranges cost one attribute of a file.
struct AttributeLoss {
    std::int64_t bytesLost = 0;   // of its content (its size, up to what was ever written)
    bool locationUnknown = false; // the file system lost track of part of the content
};

// True when the runs hold the whole content window: where they end early (a cluster chain
// through a lost table, a cut run list) the place of the rest is not known. A file system
// with holes (ext) may end its runs early: the rest reads as zeros.
bool RunsCoverContent(const TSK_FS_ATTR& attribute, std::span<const DataRun> runs,
                      const BlockGeometry& geometry);

// The runs of a non-resident attribute as the file system records them. On ext2/3/4 a gap
// the library fills in before the first extent is a hole of a sparse file; elsewhere it is
// a part whose place is not known.
std::vector<DataRun> RunsOf(const TSK_FS_ATTR& attribute);

// The attribute's content within its runs: past the bytes skipped before it begins, up to
// its size or, when less was ever written, the part that was (the rest reads as zeros).
ByteRange ContentWindowOf(const TSK_FS_ATTR& attribute);

// Resident content lives in the metadata entry and costs nothing here: it is lost with
// the entry. Compressed content is lost in whole compression units.
// runs are RunsOf(attribute).
AttributeLoss LossOf(const TSK_FS_ATTR& attribute, std::span<const DataRun> runs,
                     const BlockGeometry& geometry, const LostRanges& lost);
