#pragma once

#include "filesystems/DamageReport.h"
#include "filesystems/ScanLimits.h"
#include "rescuemap/ByteRange.h"

#include <span>
#include <string>

// Names every file of a rescued image that lost bytes. The image is opened read-only
// and nothing outside it is read. lost are the byte ranges of the image that were not
// rescued, in any order, overlapping or not; bytes past the image's end count as lost
// too. The image may be a whole disk (DOS or GPT partition table), a bare file system,
// or a disc (ISO 9660). Never throws; whatever goes wrong ends up in the report.
DamageReport FindDamagedFiles(const std::string& imagePath, std::span<const ByteRange> lost,
                              const ScanLimits& limits = {}, const ProgressCallback& progress = {});
