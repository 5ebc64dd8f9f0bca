#include "engine/ReadOnWorker.h"

#include "platform/SignalMask.h"

#include <system_error>

namespace {

// Polls until poll has an answer (each poll waits up to one interval) and calls whileWaiting
// between polls. Once whileWaiting has failed it is not called again; what is waited for
// still has to return before what it works on may go, and the failure comes out then.
template <typename Poll>
auto WaitCalling(const ReadWaiting::WhileWaiting& whileWaiting, const Poll& poll) {
    const auto started = std::chrono::steady_clock::now();
    std::exception_ptr failure;
    for (;;) {
        if (auto answer = poll()) {
            if (failure)
                std::rethrow_exception(failure);
            return *answer;
        }
        if (failure)
            continue;
        try {
            whileWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started));
        } catch (...) {
            failure = std::current_exception();
        }
    }
}

} // namespace

ReadOnWorker::ReadOnWorker(std::chrono::milliseconds interval) : m_interval(interval) {}

ReadOnWorker::~ReadOnWorker() {
    if (!m_worker.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_requested.notify_one();
    m_worker.join();
}

template <typename Task> ReadOnWorker::Request ReadOnWorker::RequestFor(Task& task) {
    return {[](void* context) { return (*static_cast<Task*>(context))(); }, &task};
}

ReadResult ReadOnWorker::Read(RandomAccessFile& source, std::int64_t offset,
                              std::span<std::byte> buffer, const WhileWaiting& whileWaiting) {
    if (const std::optional<ReadResult> atOnce = source.ReadAtOnce(offset, buffer))
        return *atOnce;
    auto read = [&] {
        return source.ReadAt(offset, buffer);
    };
    return RunOnWorker(RequestFor(read), whileWaiting);
}

std::optional<SourceReadQueue::Completion> ReadOnWorker::Await(SourceReadQueue& queue,
                                                               const WhileWaiting& whileWaiting) {
    if (queue.UnderWay() == 0)
        return std::nullopt;
    return WaitCalling(whileWaiting, [&] { return queue.Next(m_interval); });
}

void ReadOnWorker::Run(const std::function<void()>& work, const WhileWaiting& whileWaiting) {
    auto run = [&] {
        work();
        return ReadResult::Read;
    };
    RunOnWorker(RequestFor(run), whileWaiting);
}

ReadResult ReadOnWorker::RunOnWorker(Request request, const WhileWaiting& whileWaiting) {
    if (!StartWorker())
        return request.run(request.work);
    {
        const std::lock_guard lock(m_mutex);
        m_request = request;
    }
    m_requested.notify_one();
    return WaitCalling(whileWaiting, [this] { return TakeResult(m_interval); });
}

bool ReadOnWorker::StartWorker() {
    if (m_worker.joinable())
        return true;
    try {
        // A SIGTERM that came to this thread while it waits on a drive would wait with it.
        const ProcessSignalsBlocked signalsElsewhere;
        m_worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        return false; // the system has no thread to spare; reading in place still works
    }
    return true;
}

std::optional<ReadResult> ReadOnWorker::TakeResult(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_answered.wait_for(lock, timeout, [this] { return m_result.has_value(); }))
        return std::nullopt;
    const ReadResult result = *m_result;
    m_result.reset();
    return result;
}

void ReadOnWorker::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_requested.wait(lock, [this] { return m_request.has_value() || m_stop; });
        if (!m_request)
            return;
        const Request request = *m_request;
        m_request.reset();
        lock.unlock();
        ReadResult result = ReadResult::Failed;
        // Whatever goes wrong in the read is a failed read, as on the calling thread; an
        // exception must not end the program from this thread.
        try {
            result = request.run(request.work);
        } catch (...) {
        }
        lock.lock();
        m_result = result;
        m_answered.notify_one();
    }
}
