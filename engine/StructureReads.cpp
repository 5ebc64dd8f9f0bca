#include "engine/StructureReads.h"

#include <algorithm>

bool StructureReads::Read(std::int64_t offset, std::span<std::byte> buffer) {
    std::ranges::fill(buffer, std::byte{0xFF});
    if (m_stopped)
        return false;
    const std::int64_t end = std::min(Length(), offset + static_cast<std::int64_t>(buffer.size()));
    for (std::int64_t at = std::max<std::int64_t>(offset, 0); at < end;) {
        const MapRange range = m_driver.Map().RangeAt(at);
        const std::int64_t rangeEnd = std::min(range.End(), end);
        if (range.status == MapStatus::Copied) {
            FromDestination({at, rangeEnd - at}, offset, buffer);
            at = rangeEnd;
            continue;
        }
        if (range.status != MapStatus::NotTried) {
            at = rangeEnd;
            continue;
        }
        // The whole block of the plan's grid that holds at, as far as it is not tried: a block
        // cut at the end of what was asked for would leave a sector half read, to be read
        // again by a later pass.
        const ByteRange piece = m_driver.Geometry().PieceAt(at, 0);
        const std::int64_t blockStart = std::max(piece.start, range.start);
        const ByteRange block{blockStart, std::min(piece.End(), range.End()) - blockStart};
        if (!ReadBlock(block, 0, offset, buffer)) {
            std::ranges::fill(buffer, std::byte{0xFF});
            return false;
        }
        at = block.End();
    }
    return true;
}

std::vector<ByteRange> StructureReads::Unreadable(ByteRange range) const {
    std::vector<ByteRange> unreadable;
    const std::int64_t end = std::min(range.End(), Length());
    for (std::int64_t at = std::max<std::int64_t>(range.start, 0); at < end;) {
        const MapRange held = m_driver.Map().RangeAt(at);
        const std::int64_t heldEnd = std::min(held.End(), end);
        if (held.status != MapStatus::Copied)
            unreadable.push_back({at, heldEnd - at});
        at = heldEnd;
    }
    if (range.End() > std::max(end, range.start))
        unreadable.push_back(
            {std::max(end, range.start), range.End() - std::max(end, range.start)});
    return unreadable;
}

// A block that fails is read again piece by piece at the plan's last size, so that a bad
// sector costs the structures no more than its own bytes: a block bitmap lost whole with
// its neighbour's inodes would count its group as all in use.
bool StructureReads::ReadBlock(ByteRange block, int level, std::int64_t offset,
                               std::span<std::byte> buffer) {
    const int lastLevel = m_driver.Geometry().LastLevel();
    const BlockOutcome outcome =
        level == lastLevel ? m_driver.ReadPiece(block) : m_driver.Read(block);
    if (m_driver.Stopping(outcome)) {
        m_stopped = true;
        return false;
    }
    if (outcome == BlockOutcome::Copied) {
        FromDestination(block, offset, buffer);
        return true;
    }
    if (level == lastLevel)
        return true;
    for (std::int64_t at = block.start; at < block.End();) {
        const std::int64_t pieceEnd =
            std::min(m_driver.Geometry().PieceAt(at, lastLevel).End(), block.End());
        if (!ReadBlock({at, pieceEnd - at}, lastLevel, offset, buffer))
            return false;
        at = pieceEnd;
    }
    return true;
}

void StructureReads::FromDestination(ByteRange range, std::int64_t offset,
                                     std::span<std::byte> buffer) {
    const std::int64_t start = std::max(range.start, offset);
    const std::int64_t end =
        std::min(range.End(), offset + static_cast<std::int64_t>(buffer.size()));
    if (start >= end)
        return;
    range = {start, end - start};
    JobState& job = m_driver.Job();
    if (!m_destination)
        m_destination = job.files.Open(job.destinationPath, OpenMode::DestinationTest);
    const std::span<std::byte> part = buffer.subspan(static_cast<std::size_t>(range.start - offset),
                                                     static_cast<std::size_t>(range.length));
    if (!m_destination || m_destination->ReadAt(range.start, part) != ReadResult::Read)
        std::ranges::fill(part, std::byte{0xFF});
}
