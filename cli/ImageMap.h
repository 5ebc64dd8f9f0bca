#pragma once

#include "cli/CommandLine.h"
#include "filesystems/LostRangesOfImage.h"

#include <optional>

// The lost ranges of the image the files commands name (--files, --copy-files, --carve), by
// its map: nothing, having said why, when the image cannot be read or the map does not fit
// it; without a map every byte counts as rescued, and the program says so.
std::optional<LostRangesOfImage> ReadImageMap(const CommandLine& line);
