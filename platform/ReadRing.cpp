#include "platform/ReadRing.h"

#include <cerrno>
#include <liburing.h>

namespace {

// Names the ring's timer among the completions: no read has it.
constexpr std::uint64_t TimerTag = ~std::uint64_t{0};

__kernel_timespec TimeSpecOf(std::chrono::milliseconds time) {
    return {time.count() / 1000, time.count() % 1000 * 1000000};
}

} // namespace

std::unique_ptr<ReadRing> ReadRing::Open(int fd, unsigned depth) {
    auto ring = std::make_unique<io_uring>();
    // One entry more than reads, for the timer.
    if (depth == 0 || io_uring_queue_init(depth + 1, ring.get(), 0) != 0)
        return nullptr;
    return std::unique_ptr<ReadRing>(new ReadRing(fd, depth, std::move(ring)));
}

ReadRing::ReadRing(int fd, unsigned depth, std::unique_ptr<io_uring> ring)
    : m_fd(fd), m_depth(depth), m_ring(std::move(ring)) {}

ReadRing::~ReadRing() {
    // The kernel writes into the buffers until each read has completed.
    while (m_underWay > 0 && Next(std::nullopt))
        ;
    io_uring_queue_exit(m_ring.get());
}

bool ReadRing::Queue(std::uint64_t tag, std::int64_t offset, std::span<std::byte> into) {
    if (m_broken || m_underWay >= m_depth)
        return false;
    io_uring_sqe* entry = io_uring_get_sqe(m_ring.get());
    if (!entry)
        return false;
    io_uring_prep_read(entry, m_fd, into.data(), static_cast<unsigned>(into.size()),
                       static_cast<__u64>(offset));
    io_uring_sqe_set_data64(entry, tag);
    if (!SubmitOne())
        return false;
    ++m_underWay;
    return true;
}

bool ReadRing::SubmitOne() {
    int submitted;
    do {
        submitted = io_uring_submit(m_ring.get());
    } while (submitted == -EINTR);
    // What the kernel did with the entry is unknown: the ring is not used again.
    m_broken = submitted != 1;
    return !m_broken;
}

bool ReadRing::StartTimer(std::chrono::milliseconds timeout) {
    io_uring_sqe* entry = io_uring_get_sqe(m_ring.get());
    if (!entry)
        return false;
    // The kernel takes the time when the entry is submitted, below.
    __kernel_timespec limit = TimeSpecOf(timeout);
    io_uring_prep_timeout(entry, &limit, 0, 0);
    io_uring_sqe_set_data64(entry, TimerTag);
    m_timerRunning = SubmitOne();
    return m_timerRunning;
}

std::optional<ReadRing::Done> ReadRing::Next(std::optional<std::chrono::milliseconds> timeout) {
    if (m_underWay == 0)
        return std::nullopt;
    // A wait that must end in time runs under one timer in the ring, which goes on running
    // over the waits that follow until it expires: setting a timer for every wait would cost
    // more than a short read.
    if (timeout && !m_timerRunning && !m_broken)
        StartTimer(*timeout);
    for (;;) {
        io_uring_cqe* completion = nullptr;
        int waited;
        do {
            if (timeout && !m_timerRunning) {
                // No timer in the ring: this wait has one of its own.
                __kernel_timespec limit = TimeSpecOf(*timeout);
                waited = io_uring_wait_cqe_timeout(m_ring.get(), &completion, &limit);
            } else {
                waited = io_uring_wait_cqe(m_ring.get(), &completion);
            }
        } while (waited == -EINTR);
        if (waited != 0 || !completion)
            return std::nullopt;
        const Done done{io_uring_cqe_get_data64(completion), completion->res};
        io_uring_cqe_seen(m_ring.get(), completion);
        if (done.tag != TimerTag) {
            --m_underWay;
            return done;
        }
        m_timerRunning = false;
        if (timeout)
            return std::nullopt;
    }
}
