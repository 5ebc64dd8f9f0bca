#include "cli/WatchedReading.h"

#include "platform/SignalMask.h"

#include <system_error>

WatchedReading::WatchedReading(Tell tell, std::chrono::milliseconds threshold,
                               std::chrono::milliseconds interval)
    : m_tell(std::move(tell)), m_threshold(threshold), m_interval(interval) {
    try {
        // The reading thread takes Ctrl-C; this one only sees it waiting (InterruptPending).
        const ProcessSignalsBlocked signalsElsewhere;
        m_watcher = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread to spare: the reads go on all the same, only untold.
    }
}

WatchedReading::~WatchedReading() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopping.notify_one();
    if (m_watcher.joinable())
        m_watcher.join();
}

ReadResult WatchedReading::Read(RandomAccessFile& source, std::int64_t offset,
                                std::span<std::byte> buffer, const WhileWaiting& /*whileWaiting*/) {
    m_readStarted = Clock::now().time_since_epoch().count();
    const ReadResult result = source.ReadAt(offset, buffer);
    m_readStarted = 0;
    return result;
}

std::optional<SourceReadQueue::Completion>
WatchedReading::Await(SourceReadQueue& queue, const WhileWaiting& /*whileWaiting*/) {
    m_readStarted = Clock::now().time_since_epoch().count();
    const std::optional<SourceReadQueue::Completion> completion = queue.Next(std::nullopt);
    m_readStarted = 0;
    return completion;
}

void WatchedReading::Run(const std::function<void()>& work, const WhileWaiting& /*whileWaiting*/) {
    work();
}

void WatchedReading::Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping.wait_for(lock, m_interval, [this] { return m_stop; })) {
        const Clock::rep started = m_readStarted;
        if (started == 0)
            continue;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - Clock::time_point(Clock::duration(started)));
        if (waited < m_threshold)
            continue;
        lock.unlock();
        m_tell(waited);
        lock.lock();
    }
}
