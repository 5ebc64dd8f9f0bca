#include "tests/support/FaultyFileSystem.h"

#include <cerrno>
#include <deque>
#include <thread>

namespace {

// The reads in flight of a source of FaultyFileSystem::mergingReadQueue.
class MergingQueue final : public SourceReadQueue {
public:
    MergingQueue(FaultyFileSystem& files, RandomAccessFile& file, unsigned depth)
        : m_files(files), m_file(file), m_depth(depth) {}

    std::int64_t SectorSize() const override { return m_files.sectorSize; }
    std::size_t UnderWay() const override { return m_reads.size(); }

    bool Start(std::uint64_t tag, std::int64_t offset, std::int64_t length,
               std::span<std::byte> buffer) override {
        const std::int64_t sector = m_files.sectorSize;
        const std::int64_t span = (length + sector - 1) / sector * sector;
        if (m_reads.size() >= m_depth || offset % sector != 0 ||
            static_cast<std::int64_t>(buffer.size()) < span)
            return false;
        const bool merged =
            !m_reads.empty() && m_reads.back().offset + m_reads.back().length == offset;
        m_reads.push_back({tag, offset, length, buffer, merged});
        return true;
    }

    std::optional<Completion> Next(std::optional<std::chrono::milliseconds>) override {
        if (m_reads.empty())
            return std::nullopt;
        const Read read = m_reads.front();
        m_reads.pop_front();
        ++m_files.reads;
        const bool failed =
            m_files.TouchesBadRange(read.offset, read.length) || (read.merged && m_previousFailed);
        m_previousFailed = failed;
        if (failed) {
            ++m_files.failedReads;
            return Completion{read.tag, Outcome::Failed};
        }
        const auto bytes = read.buffer.first(static_cast<std::size_t>(read.length));
        if (m_file.ReadAt(read.offset, bytes) != ReadResult::Read)
            return Completion{read.tag, Outcome::Failed};
        m_files.sourceReadsDone.push_back({read.offset, read.length});
        return Completion{read.tag, Outcome::Read};
    }

private:
    struct Read {
        std::uint64_t tag;
        std::int64_t offset;
        std::int64_t length;
        std::span<std::byte> buffer;
        bool merged; // with the read before it, still in flight when this one started
    };

    FaultyFileSystem& m_files;
    RandomAccessFile& m_file;
    unsigned m_depth;
    std::deque<Read> m_reads;
    bool m_previousFailed = false;
};

class FaultyFile final : public RandomAccessFile {
public:
    FaultyFile(FaultyFileSystem& files, std::unique_ptr<RandomAccessFile> file, bool isSource)
        : m_files(files), m_file(std::move(file)), m_isSource(isSource) {
        ++m_files.openFiles;
    }
    ~FaultyFile() override { Release(); }

    std::int64_t Length() override { return m_file->Length(); }
    std::int64_t SectorSize() override { return m_files.sectorSize; }

    ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        m_reading = true;
        ++m_files.reads;
        const auto length = static_cast<std::int64_t>(buffer.size());
        if (m_isSource && m_files.TouchesSlowRange(offset, length))
            std::this_thread::sleep_for(m_files.slowReadDelay);
        ReadResult result = ReadResult::Failed;
        if (m_isSource && m_files.outage)
            result = *m_files.outage;
        else if (m_isSource && m_files.TouchesBadRange(offset, length))
            ++m_files.failedReads;
        else
            result = m_file->ReadAt(offset, buffer);
        if (m_isSource && result == ReadResult::Read)
            m_files.sourceReadsDone.push_back({offset, length});
        m_reading = false;
        return result;
    }

    std::optional<ReadResult> ReadAtOnce(std::int64_t offset,
                                         std::span<std::byte> buffer) override {
        const auto length = static_cast<std::int64_t>(buffer.size());
        // A source read in flight is a drive's: nothing of it is in a cache.
        if (m_isSource && (m_files.mergingReadQueue || m_files.TouchesSlowRange(offset, length)))
            return std::nullopt;
        return ReadAt(offset, buffer);
    }

    std::unique_ptr<SourceReadQueue> OpenReadQueue(unsigned depth) override {
        if (!m_isSource || !m_files.mergingReadQueue)
            return nullptr;
        return std::make_unique<MergingQueue>(m_files, *m_file, depth);
    }

    bool WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
        ++m_files.writes;
        const auto end = offset + static_cast<std::int64_t>(data.size());
        if (m_files.writeLimit >= 0 && end > m_files.writeLimit)
            return Fail(ENOSPC);
        return m_file->WriteAt(offset, data);
    }

    bool Empty() override { return m_file->Empty(); }

    bool FlushToDevice() override {
        if (!m_isSource && m_files.flushFails)
            return Fail(EIO);
        return m_file->FlushToDevice();
    }

    bool Close() override {
        const bool closed = m_file->Close() && (m_isSource || !m_files.closeFails || Fail(EIO));
        Release();
        return closed;
    }

    int LastError() const override { return m_error != 0 ? m_error : m_file->LastError(); }
    FilePlace PlaceNow(const std::string& openedAs) override { return m_file->PlaceNow(openedAs); }

private:
    bool Fail(int error) {
        m_error = error;
        return false;
    }

    void Release() {
        if (m_open)
            --m_files.openFiles;
        if (m_open && m_reading)
            ++m_files.closedWhileReading;
        m_open = false;
    }

    FaultyFileSystem& m_files;
    std::unique_ptr<RandomAccessFile> m_file;
    bool m_isSource;
    bool m_open = true;
    int m_error = 0;                     // of a fault this file made
    std::atomic<bool> m_reading = false; // a read may run on another thread than the close
};

} // namespace

std::unique_ptr<RandomAccessFile> FaultyFileSystem::Open(const std::string& path, OpenMode mode,
                                                         OpenFailure* failure) {
    if (failure)
        *failure = {OpenFailure::Other, EIO};
    if (mode == OpenMode::DestinationTest && destinationTestFails)
        return nullptr;
    const bool forWriting = mode == OpenMode::DestinationWrite;
    writeOpens += forWriting ? 1 : 0;
    if (forWriting && writeOpensLeft >= 0) {
        if (writeOpensLeft == 0)
            return nullptr;
        --writeOpensLeft;
    }
    auto file = LocalFileSystem().Open(path, mode, failure);
    if (!file)
        return nullptr;
    return std::make_unique<FaultyFile>(*this, std::move(file), mode == OpenMode::Source);
}

namespace {

bool Touches(const std::vector<FaultyFileSystem::Range>& ranges, std::int64_t offset,
             std::int64_t length) {
    for (const FaultyFileSystem::Range& range : ranges) {
        if (offset < range.offset + range.length && range.offset < offset + length)
            return true;
    }
    return false;
}

} // namespace

bool FaultyFileSystem::TouchesBadRange(std::int64_t offset, std::int64_t length) const {
    return Touches(badRanges, offset, length);
}

bool FaultyFileSystem::TouchesSlowRange(std::int64_t offset, std::int64_t length) const {
    return Touches(slowRanges, offset, length);
}
