#pragma once

#include "engine/FileSystemGuide.h"
#include "engine/PassDriver.h"
#include "platform/FileSystem.h"

#include <memory>

// The source as the file-system side reads it during a pass: what the rescue map does not
// hold yet is read through the pass in blocks of the plan's first size (written, marked and
// shown like any other block), a block that fails once more in pieces of its last size, then
// everything is served from the destination. What failed before is not read again here;
// like what fails now, it reads as 0xFF.
class StructureReads final : public SourceReads {
public:
    explicit StructureReads(PassDriver& driver) : m_driver(driver) {}

    std::int64_t Length() const override { return m_driver.Map().Length(); }
    bool Read(std::int64_t offset, std::span<std::byte> buffer) override;
    // What the rescue map does not hold as copied.
    std::vector<ByteRange> Unreadable(ByteRange range) const override;

    // A block's read ended the job: the pass stops here.
    bool Stopped() const { return m_stopped; }

private:
    // Reads a block of the level (0 or the last) into buffer (which starts at offset); false
    // when the job stops.
    bool ReadBlock(ByteRange block, int level, std::int64_t offset, std::span<std::byte> buffer);
    // The copied bytes of range from the destination into buffer (which starts at offset), as
    // far as they lie in it.
    void FromDestination(ByteRange range, std::int64_t offset, std::span<std::byte> buffer);

    PassDriver& m_driver;
    std::unique_ptr<RandomAccessFile> m_destination; // read only, opened when first needed
    bool m_stopped = false;
};
