#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct io_uring;

// The kernel's submission ring (io_uring) for reads of one descriptor. Measured on a disk
// not in the cache against a pool of reader threads, eight reads in flight reached the
// disk's rate with a third of the threads' processor time, and without waking a thread per
// read: a ring is one system call for many requests, on the thread that uses it.
class ReadRing {
public:
    struct Done {
        std::uint64_t tag;
        std::int64_t result; // bytes read, or -errno
    };

    // A ring for depth reads at once on fd (which stays the caller's); null where the system
    // has none to give (an old kernel, rings switched off, no memory).
    static std::unique_ptr<ReadRing> Open(int fd, unsigned depth);
    // Waits for every read still under way.
    ~ReadRing();
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;

    // Hands a read to the kernel; false when depth reads are under way already or the kernel
    // did not take it.
    bool Queue(std::uint64_t tag, std::int64_t offset, std::span<std::byte> into);
    // The next read to complete, waiting for it at most about timeout (without one, as long
    // as it takes); nothing when none did or none is under way.
    std::optional<Done> Next(std::optional<std::chrono::milliseconds> timeout);
    unsigned UnderWay() const { return m_underWay; }

private:
    ReadRing(int fd, unsigned depth, std::unique_ptr<io_uring> ring);
    // Hands the entry prepared last to the kernel.
    bool SubmitOne();
    bool StartTimer(std::chrono::milliseconds timeout);

    int m_fd;
    unsigned m_depth;
    std::unique_ptr<io_uring> m_ring;
    unsigned m_underWay = 0;
    bool m_broken = false;       // a submission failed: what became of it is unknown
    bool m_timerRunning = false; // the timer that ends a wait with a timeout
};
