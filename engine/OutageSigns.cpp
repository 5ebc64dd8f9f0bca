#include "engine/OutageSigns.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// The first check comes after a few failed sectors in a row: one bad sector, or the few of a
// scratch or of a damaged structure, never costs a read elsewhere. Later checks come at twice the
// run each time, and at least every so many failures, so that a long damaged area costs a read
// elsewhere for every 64 failed ones at most, and a drive that stops answering inside one is still
// noticed.
constexpr std::int64_t FirstCheck = 8;
constexpr std::int64_t LongestGap = 64;

} // namespace

void OutageSigns::ReadWell(ByteRange block, std::span<const std::byte> bytes) {
    m_run = 0;
    m_unbelieved = 0;
    m_lastFailedSector = -1;
    const std::int64_t length = std::min(m_sectorSize, block.length);
    const std::int64_t from = block.length - length;
    const auto sector =
        bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
    Keep(m_known.empty() ? 0 : 1, block.start + from, sector);
}

bool OutageSigns::Failed(ByteRange block) {
    const std::int64_t sector = block.start / m_sectorSize;
    if (block.End() <= (sector + 1) * m_sectorSize &&
        std::exchange(m_lastFailedSector, sector) == sector)
        return false;
    ++m_run;
    ++m_unbelieved;
    if (m_known.empty())
        return false;
    if (m_run < FirstCheck)
        return false;
    return m_run <= LongestGap ? std::has_single_bit(static_cast<std::uint64_t>(m_run))
                               : m_run % LongestGap == 0;
}

void OutageSigns::Keep(std::size_t slot, std::int64_t offset, std::span<const std::byte> bytes) {
    if (m_known.size() <= slot)
        m_known.resize(slot + 1);
    Sector& sector = m_known[slot];
    sector.offset = offset;
    sector.bytes.assign(bytes.begin(), bytes.end());
}
