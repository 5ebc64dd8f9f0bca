#include "filesystems/BackedUpReads.h"

#include <algorithm>

bool BackedUpReads::Read(std::int64_t offset, std::span<std::byte> buffer) {
    if (!m_reads.Read(offset, buffer))
        return false;
    const ByteRange asked{offset, static_cast<std::int64_t>(buffer.size())};
    for (const BackupCopy& copy : m_copies) {
        const std::int64_t start = std::max(asked.start, copy.primary.start);
        const std::int64_t end = std::min(asked.End(), copy.primary.End());
        if (start >= end)
            continue;
        for (const ByteRange& lost : m_reads.Unreadable({start, end - start})) {
            const std::span<std::byte> part =
                buffer.subspan(static_cast<std::size_t>(lost.start - offset),
                               static_cast<std::size_t>(lost.length));
            if (!m_reads.Read(copy.backup + (lost.start - copy.primary.start), part))
                return false;
        }
    }
    return true;
}

// Bytes of a first copy are unreadable only when their backup is too.
std::vector<ByteRange> BackedUpReads::Unreadable(ByteRange range) const {
    std::vector<ByteRange> unreadable;
    for (const ByteRange& lost : m_reads.Unreadable(range)) {
        for (std::int64_t at = lost.start; at < lost.End();) {
            // The part of lost that one copy covers, or none covers, as one piece.
            std::int64_t end = lost.End();
            const BackupCopy* covering = nullptr;
            for (const BackupCopy& copy : m_copies) {
                if (copy.primary.start <= at && at < copy.primary.End()) {
                    covering = &copy;
                    end = std::min(end, copy.primary.End());
                } else if (copy.primary.start > at) {
                    end = std::min(end, copy.primary.start);
                }
            }
            if (covering == nullptr) {
                unreadable.push_back({at, end - at});
            } else {
                const std::int64_t shift = covering->backup - covering->primary.start;
                for (const ByteRange& backupLost : m_reads.Unreadable({at + shift, end - at}))
                    unreadable.push_back({backupLost.start - shift, backupLost.length});
            }
            at = end;
        }
    }
    return unreadable;
}
