#pragma once

#include "platform/ForwardingFileSystem.h"

#include <functional>
#include <memory>
#include <string>

// Another file system with a hook that runs before every read of a source, to act at an
// exact block of a job: what the hook posts to the event loop runs in the PumpEvents right
// after that block, as a user's click would, or, where the read waits on another thread,
// in the first PumpEvents while it waits. The hook always runs on the job's own thread.
class ReadHookFileSystem final : public ForwardingFileSystem {
public:
    explicit ReadHookFileSystem(FileSystem& files) : ForwardingFileSystem(files) {}

    std::function<void(int readNumber)> beforeSourceRead; // readNumber counts from 1
    int sourceReads = 0;

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure = nullptr) override;
};
