#pragma once

#include "engine/ReadWaiting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Reads on the calling thread, as ReadInPlace does, and has a thread of its own look at the
// read under way: while one read has taken longer than a threshold, it calls tell on that
// thread, about every interval. So a terminal keeps telling the user while a drive struggles
// with one sector, without the cost of handing every read to another thread.
class WatchedReading final : public ReadWaiting {
public:
    using Tell = std::function<void(std::chrono::milliseconds waited)>;

    WatchedReading(Tell tell, std::chrono::milliseconds threshold,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(200));
    ~WatchedReading() override;
    WatchedReading(const WatchedReading&) = delete;
    WatchedReading& operator=(const WatchedReading&) = delete;

    ReadResult Read(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> buffer,
                    const WhileWaiting& whileWaiting) override;
    std::optional<SourceReadQueue::Completion> Await(SourceReadQueue& queue,
                                                     const WhileWaiting& whileWaiting) override;
    void Run(const std::function<void()>& work, const WhileWaiting& whileWaiting) override;

private:
    void Watch();

    using Clock = std::chrono::steady_clock;
    const Tell m_tell;
    const std::chrono::milliseconds m_threshold;
    const std::chrono::milliseconds m_interval;
    // When the read under way started; zero while none is.
    std::atomic<Clock::rep> m_readStarted{0};
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stop = false;
    std::thread m_watcher;
};
