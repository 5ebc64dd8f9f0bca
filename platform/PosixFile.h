#pragma once

#include "platform/DirectReader.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

// A file descriptor opened by LocalFileSystem(). Writes loop over interrupted and partial
// transfers, so a short transfer is never taken for a whole one.
//
// A source reads exactly the block asked for: every block goes through the direct reader,
// where the file allows one, and through the page cache (readahead off) where it does not.
// Its queue of reads in flight reads around the cache too.
//
// ReadAtOnce answers from the page cache where every page of the block is there already,
// without a request to the device, and reads a source held in memory (tmpfs, ramfs) as it
// is, since nothing there waits.
class PosixFile final : public RandomAccessFile {
public:
    // Takes ownership of fd; direct, when given, reads the blocks and gives the queue of
    // reads in flight its descriptor. sourcePath, when given, is where the file was opened as a
    // source: a read that fails after the file has gone from there tells that the source is gone.
    explicit PosixFile(int fd, std::unique_ptr<DirectReader> direct = nullptr,
                       std::string sourcePath = {});
    // A source whose descriptor itself reads around the cache (O_DIRECT), as a drive handed
    // over by the disk service does: it cannot be reopened for cached reads, so every block
    // goes through the direct reader, unless the drive refuses direct reads altogether.
    static std::unique_ptr<PosixFile> DirectSource(int fd, std::string sourcePath);
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::int64_t Length() override;
    std::int64_t SectorSize() override;
    ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
    std::optional<ReadResult> ReadAtOnce(std::int64_t offset, std::span<std::byte> buffer) override;
    std::unique_ptr<SourceReadQueue> OpenReadQueue(unsigned depth) override;
    bool WriteAt(std::int64_t offset, std::span<const std::byte> data) override;
    bool Empty() override;
    bool FlushToDevice() override;
    bool Close() override;
    int LastError() const override { return m_error; }
    FilePlace PlaceNow(const std::string& openedAs) override;

private:
    ReadResult ReadBlock(std::int64_t offset, std::span<std::byte> buffer);
    ReadResult ReadBuffered(std::int64_t offset, std::span<std::byte> buffer);
    bool InPageCache(std::int64_t offset, std::size_t length);
    bool GoneFromItsPath() const;
    void StopReadingDirect();
    // Keeps errno as the reason of the call that failed, and returns false.
    bool Failed();

    // Which file the source path named when it was opened.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        dev_t drive = 0;
    };

    int m_fd;
    int m_error = 0; // of the last write, flush, emptying or close that failed
    std::unique_ptr<DirectReader> m_direct;
    std::string m_sourcePath;
    Identity m_identity;
    bool m_inMemory = false;    // a source whose bytes live in memory, never on a device
    bool m_cacheAnswers = true; // the file system can read from the cache without waiting
    // A stretch the page cache was seen to hold whole, so that a run of blocks there asks
    // the cache once.
    std::int64_t m_cachedFrom = 0;
    std::int64_t m_cachedTo = 0;
    bool m_directOnly = false; // m_fd itself reads around the cache
};
