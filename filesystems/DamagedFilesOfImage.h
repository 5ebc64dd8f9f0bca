#pragma once

#include "filesystems/DamageReport.h"
#include "filesystems/ScanLimits.h"

#include <string>
#include <vector>

// A damaged-files check of a rescued image against its rescue map, as the window and the
// terminal program run it.
struct DamagedFilesOfImage {
    int problemId = 0;        // string id of why there is no list; 0 when there is one
    std::string problemParam; // its %1%
    std::string mapPath;      // the map read, or looked for
    DamageReport report;      // the list, when there is one
    // Bytes the map says no job tried: files there are listed as damaged, though their bytes
    // may well read once a later job tries them.
    std::int64_t neverTried = 0;
};

// Reads the lost ranges from mapPath (empty: the map kept beside the image, see
// ReadLostRanges) and names the files they hit. An image of which no byte is lost has no
// damaged file, whatever it holds, and is not read further. Never throws.
DamagedFilesOfImage CheckImageForDamage(const std::string& imagePath, const std::string& mapPath,
                                        const ScanLimits& limits = {},
                                        const ProgressCallback& progress = {});

// The notes a partial list carries, as string ids: why some files may be missing from it.
std::vector<int> PartialNotes(unsigned partialReasons);

// True unless the list is complete and empty: a partial list may miss damaged files.
bool MayHaveDamage(const DamageReport& report);
