#pragma once

#include "filesystems/ScanLimits.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>

// The one rule for which folders of an image a walk reads: each once, since a damaged or
// crafted tree can lead back to a folder (hard-linked folders, loops), and none deeper than
// the damaged-files check goes.
class FolderVisits {
public:
    enum class Visit {
        Now,     // read it now
        Again,   // read already: a loop or a hard-linked folder
        TooDeep, // nested deeper than any walk goes
    };

    explicit FolderVisits(int maxDepth = ScanLimits{}.maxDepth) : m_maxDepth(maxDepth) {}

    // The folder at depth below its volume's root.
    Visit Enter(std::size_t volume, std::uint64_t address, int depth) {
        if (depth > m_maxDepth)
            return Visit::TooDeep;
        return m_read.insert({volume, address}).second ? Visit::Now : Visit::Again;
    }

private:
    int m_maxDepth;
    std::set<std::pair<std::size_t, std::uint64_t>> m_read;
};
