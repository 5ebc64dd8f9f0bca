#include "tests/support/FaultyFileSystem.h"

#include <cerrno>
#include <thread>

namespace {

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
        if (m_isSource && m_files.TouchesBadRange(offset, length))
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
        if (m_isSource && m_files.TouchesSlowRange(offset, length))
            return std::nullopt;
        return ReadAt(offset, buffer);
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
