#pragma once

#include "engine/ReadWaiting.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

// Hands each read that cannot be answered at once (ReadAtOnce) to a thread of its own, and
// calls whileWaiting on the calling thread every interval until the read has returned. A read
// from the page cache never leaves the calling thread: the handoff costs tens of microseconds,
// more than such a read itself. Reads in flight on a queue need no thread: the calling thread
// waits for them an interval at a time and calls whileWaiting in between.
//
// One thread serves every read, started at the first read that needs it and ended with this
// object. Where no thread can be started, reads run on the calling thread.
class ReadOnWorker final : public ReadWaiting {
public:
    explicit ReadOnWorker(std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    ~ReadOnWorker() override;
    ReadOnWorker(const ReadOnWorker&) = delete;
    ReadOnWorker& operator=(const ReadOnWorker&) = delete;

    ReadResult Read(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> buffer,
                    const WhileWaiting& whileWaiting) override;
    std::optional<SourceReadQueue::Completion> Await(SourceReadQueue& queue,
                                                     const WhileWaiting& whileWaiting) override;
    void Run(const std::function<void()>& work, const WhileWaiting& whileWaiting) override;

private:
    // Work that lives on the calling thread, which waits until the worker has run it: a plain
    // function and its context, so that handing a read over allocates nothing.
    struct Request {
        ReadResult (*run)(void* work);
        void* work;
    };
    template <typename Task> static Request RequestFor(Task& task);

    ReadResult RunOnWorker(Request request, const WhileWaiting& whileWaiting);
    bool StartWorker();
    void Work();
    // Waits for the result up to one interval; nothing if the read is still under way.
    std::optional<ReadResult> TakeResult(std::chrono::milliseconds timeout);

    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_requested;
    std::condition_variable m_answered;
    std::optional<Request> m_request;
    std::optional<ReadResult> m_result;
    bool m_stop = false;
    std::thread m_worker;
};
