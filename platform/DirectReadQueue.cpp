#include "platform/DirectReadQueue.h"

#include "platform/SourceGone.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<DirectReadQueue> DirectReadQueue::Open(int directFd, std::int64_t sectorSize,
                                                       unsigned depth, GoneTest gone) {
    const int own = ::fcntl(directFd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return nullptr;
    std::unique_ptr<ReadRing> ring = ReadRing::Open(own, depth);
    if (!ring) {
        ::close(own);
        return nullptr;
    }
    return std::unique_ptr<DirectReadQueue>(
        new DirectReadQueue(own, sectorSize, depth, std::move(gone), std::move(ring)));
}

DirectReadQueue::DirectReadQueue(int fd, std::int64_t sectorSize, unsigned depth, GoneTest gone,
                                 std::unique_ptr<ReadRing> ring)
    : m_fd(fd), m_sectorSize(sectorSize), m_gone(std::move(gone)), m_reads(depth),
      m_ring(std::move(ring)) {}

DirectReadQueue::~DirectReadQueue() {
    m_ring.reset();
    ::close(m_fd);
}

bool DirectReadQueue::Start(std::uint64_t tag, std::int64_t offset, std::int64_t length,
                            std::span<std::byte> buffer) {
    const std::int64_t span = (length + m_sectorSize - 1) / m_sectorSize * m_sectorSize;
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    if (m_refused || length <= 0 || offset % m_sectorSize != 0 ||
        static_cast<std::int64_t>(buffer.size()) < span || address % BufferAlignment != 0)
        return false;
    // A free slot names the read; the ring holds no more reads than there are slots.
    std::size_t slot = 0;
    while (slot < m_reads.size() && m_reads[slot].length != 0)
        ++slot;
    if (slot == m_reads.size() ||
        !m_ring->Queue(slot, offset, buffer.first(static_cast<std::size_t>(span))))
        return false;
    m_reads[slot] = {tag, length};
    return true;
}

std::optional<SourceReadQueue::Completion>
DirectReadQueue::Next(std::optional<std::chrono::milliseconds> timeout) {
    const std::optional<ReadRing::Done> done = m_ring->Next(timeout);
    if (!done)
        return std::nullopt;
    Slot& read = m_reads[done->tag];
    const Completion completion{read.tag, OutcomeOf(done->result, read.length)};
    read.length = 0;
    return completion;
}

SourceReadQueue::Outcome DirectReadQueue::OutcomeOf(std::int64_t result, std::int64_t length) {
    // The span read may run past the end of the source, where it comes up short; the block
    // itself must be there in full.
    if (result >= length)
        return Outcome::Read;
    const int error = result < 0 ? static_cast<int>(-result) : 0;
    switch (error) {
    case EINVAL:
        // The file system wants another alignment: ReadAt finds out which.
        m_refused = true;
        return Outcome::Unread;
    case EAGAIN:
    case EINTR:
    case ECANCELED:
    case EOPNOTSUPP:
        return Outcome::Unread;
    default:
        break;
    }
    return MeansSourceGone(error) || m_gone() ? Outcome::Gone : Outcome::Failed;
}
