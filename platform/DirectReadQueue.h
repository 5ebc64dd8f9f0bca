#pragma once

#include "platform/ReadRing.h"
#include "platform/SourceReadQueue.h"

#include <functional>
#include <memory>
#include <vector>

// Reads in flight on a descriptor opened around the page cache (O_DIRECT), through the
// kernel's ring. Each read is of whole sectors, so a block that does not end on one is read
// to the end of its last sector, as a single direct read of it would be.
class DirectReadQueue final : public SourceReadQueue {
public:
    // Whether the source has gone from where it was opened: a drive unplugged often fails
    // its reads with a plain I/O error, like a bad sector.
    using GoneTest = std::function<bool()>;

    // A queue on its own copy of directFd, so that the reads under way never outlive the
    // descriptor they were started on; null where the system has no ring to give.
    static std::unique_ptr<DirectReadQueue> Open(int directFd, std::int64_t sectorSize,
                                                 unsigned depth, GoneTest gone);
    ~DirectReadQueue() override;
    DirectReadQueue(const DirectReadQueue&) = delete;
    DirectReadQueue& operator=(const DirectReadQueue&) = delete;

    std::int64_t SectorSize() const override { return m_sectorSize; }
    std::size_t UnderWay() const override { return m_ring->UnderWay(); }
    bool Start(std::uint64_t tag, std::int64_t offset, std::int64_t length,
               std::span<std::byte> buffer) override;
    std::optional<Completion> Next(std::optional<std::chrono::milliseconds> timeout) override;

private:
    DirectReadQueue(int fd, std::int64_t sectorSize, unsigned depth, GoneTest gone,
                    std::unique_ptr<ReadRing> ring);
    Outcome OutcomeOf(std::int64_t result, std::int64_t length);

    int m_fd;
    std::int64_t m_sectorSize;
    GoneTest m_gone;
    // The length of each read under way, by its slot; a tag is its slot's index.
    struct Slot {
        std::uint64_t tag;
        std::int64_t length;
    };
    std::vector<Slot> m_reads;
    std::unique_ptr<ReadRing> m_ring; // last: it waits for its reads before the rest goes
    bool m_refused = false;           // the file refused a direct read: the rest go through ReadAt
};
