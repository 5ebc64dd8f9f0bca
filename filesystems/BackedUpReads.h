#pragma once

#include "engine/FileSystemGuide.h"
#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <vector>

// A copy a file system keeps of one of its structures: where the first copy lies, and where
// the backup of its first byte lies.
struct BackupCopy {
    ByteRange primary;
    std::int64_t backup = 0;
};

// The source through reads, with what it cannot give of a first copy filled from the backup
// where the backup reads: The Sleuth Kit then opens and walks a file system whose boot sector,
// allocation table or first records were lost, as the file system's own repair tools would.
class BackedUpReads final : public SourceReads {
public:
    explicit BackedUpReads(SourceReads& reads) : m_reads(reads) {}

    void Add(BackupCopy copy) { m_copies.push_back(copy); }

    std::int64_t Length() const override { return m_reads.Length(); }
    bool Read(std::int64_t offset, std::span<std::byte> buffer) override;
    std::vector<ByteRange> Unreadable(ByteRange range) const override;

private:
    SourceReads& m_reads;
    std::vector<BackupCopy> m_copies;
};
