#pragma once

#include "filesystems/ScanLimits.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>

// The folders of an image a walk has read. Each is read once: a damaged or crafted tree can
// lead back to a folder (hard-linked folders, loops). None deeper than the damaged-files
// check goes.
class FolderVisits {
public:
    // True when the folder at depth below its volume's root is to be read now.
    bool Enter(std::size_t volume, std::uint64_t address, int depth) {
        return depth <= ScanLimits{}.maxDepth && m_read.insert({volume, address}).second;
    }

private:
    std::set<std::pair<std::size_t, std::uint64_t>> m_read;
};
