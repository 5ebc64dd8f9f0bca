#pragma once

#include "platform/FileSystem.h"
#include "platform/SourceReadQueue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// How a job waits for one read of its source. A damaged drive may take seconds or minutes
// over one sector; a host with a window to keep alive chooses a waiting that lets it go on
// meanwhile, other hosts read in place.
class ReadWaiting {
public:
    // Called again and again while a read is under way, with the time it has taken so far.
    using WhileWaiting = std::function<void(std::chrono::milliseconds waited)>;

    virtual ~ReadWaiting() = default;

    // Fills buffer from offset of source, as source.ReadAt does, and returns once the read
    // has returned: never while source or buffer are still in use. whileWaiting may run
    // in the meantime, on the calling thread; an exception it throws comes out of Read, after
    // the read has returned.
    virtual ReadResult Read(RandomAccessFile& source, std::int64_t offset,
                            std::span<std::byte> buffer, const WhileWaiting& whileWaiting) = 0;

    // Waits until one of the reads under way on queue has completed, the way Read waits for
    // one read; nothing when none is under way.
    virtual std::optional<SourceReadQueue::Completion> Await(SourceReadQueue& queue,
                                                             const WhileWaiting& whileWaiting) = 0;

    // Runs work, which may take as long as a read (such as waiting for the user to give a
    // password elsewhere), the way Read runs a read: it returns once work has returned.
    virtual void Run(const std::function<void()>& work, const WhileWaiting& whileWaiting) = 0;
};

// Reads on the calling thread: nothing else runs until the read returns.
ReadWaiting& ReadInPlace();
