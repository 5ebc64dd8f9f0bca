#pragma once

#include "platform/FileSystem.h"

#include <functional>
#include <memory>
#include <string>

// Another file system with a hook that runs before every read of a source, to act at an
// exact block of a job: what the hook posts to the event loop runs in the PumpEvents right
// after that block, as a user's click would.
class ReadHookFileSystem final : public FileSystem {
public:
    explicit ReadHookFileSystem(FileSystem& files) : m_files(files) {}

    std::function<void(int readNumber)> beforeSourceRead; // readNumber counts from 1
    int sourceReads = 0;

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure = nullptr) override;
    FileKind Kind(const std::string& path) override { return m_files.Kind(path); }
    bool SameFile(const std::string& first, const std::string& second) override {
        return m_files.SameFile(first, second);
    }
    bool SharesStorage(const std::string& source, const std::string& destination) override {
        return m_files.SharesStorage(source, destination);
    }

private:
    FileSystem& m_files;
};
