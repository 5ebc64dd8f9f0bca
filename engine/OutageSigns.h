#pragma once

#include "rescuemap/ByteRange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// What tells a drive that stopped answering from a damaged area, where the error alone does
// not (a USB bridge that locked up fails every read with EIO, as a bad sector does): sectors
// that read well in this job, and the failed reads since the last good one. When a run of
// failures grows, those sectors are read again. A real damaged area leaves them readable; a
// drive that stopped answering fails them too. A source that never read well has nothing
// to compare with, and is read as damage. The same sectors, bytes and all, tell the source
// again when it comes back.
class OutageSigns {
public:
    struct Sector {
        std::int64_t offset;
        std::vector<std::byte> bytes;
    };

    // sectorSize: the source's; the sectors kept are of that size, and at least 512 bytes
    // where any byte reads on its own, so that they tell the source from another.
    explicit OutageSigns(std::int64_t sectorSize)
        : m_sectorSize(std::max<std::int64_t>(sectorSize, 512)) {}

    // A block that read well: its last sector is the latest one known good, and the first
    // block of the job also gives the earliest.
    void ReadWell(ByteRange block, std::span<const std::byte> bytes);
    // A block that failed; true when the run of failures has grown to a length at which the
    // known-good sectors are read again to decide. Blocks inside one sector fail together
    // from one read of it, and count once.
    bool Failed(ByteRange block);
    // The known-good sectors read well again: the failures so far are believed.
    void FailuresBelieved() { m_unbelieved = 0; }
    // The failures since the last good read or the last check that believed them.
    std::int64_t Unbelieved() const { return m_unbelieved; }

    // Far apart where the job has read far: the earliest and the latest sector known good.
    const std::vector<Sector>& KnownGood() const { return m_known; }

private:
    void Keep(std::size_t slot, std::int64_t offset, std::span<const std::byte> bytes);

    const std::int64_t m_sectorSize;
    std::vector<Sector> m_known;
    std::int64_t m_run = 0; // failed sectors since the last good read
    std::int64_t m_lastFailedSector = -1;
    std::int64_t m_unbelieved = 0; // of them, since the last check
};
