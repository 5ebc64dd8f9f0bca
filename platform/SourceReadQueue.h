#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Several reads of one source under way at once, so that the drive has the next request at
// hand the moment it has answered one: one request at a time leaves it idle in between. The
// reads go around the page cache, so each fetches the sectors of its own block and nothing
// more, and they complete in any order.
class SourceReadQueue {
public:
    // Every buffer handed to Start begins on a multiple of this.
    static constexpr std::size_t BufferAlignment = 4096;

    enum class Outcome {
        Read,   // every byte of the block was read
        Failed, // some byte could not be read: a bad sector, or the end of the source
        Gone,   // the source is no longer there
        Unread, // the queue could not read it (the source refused it): read it with ReadAt
    };
    struct Completion {
        std::uint64_t tag;
        Outcome outcome;
    };

    // Waits until every read under way has returned: their buffers may go only then.
    virtual ~SourceReadQueue() = default;

    // The sector every read starts on and is widened to at its end.
    virtual std::int64_t SectorSize() const = 0;

    // Starts reading the length bytes at offset into buffer; tag names the read in its
    // completion. False when the read cannot go through the queue (offset not on a sector,
    // buffer not aligned or shorter than length widened to whole sectors, the queue full):
    // the caller reads it with ReadAt.
    virtual bool Start(std::uint64_t tag, std::int64_t offset, std::int64_t length,
                       std::span<std::byte> buffer) = 0;

    // Reads started and not yet handed out by Next.
    virtual std::size_t UnderWay() const = 0;

    // A read that has completed, once one has: at most timeout later, or whenever one does
    // without a timeout. Nothing when the time ran out or no read is under way.
    virtual std::optional<Completion> Next(std::optional<std::chrono::milliseconds> timeout) = 0;
};
