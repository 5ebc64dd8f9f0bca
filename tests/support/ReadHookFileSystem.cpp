#include "tests/support/ReadHookFileSystem.h"

#include <utility>

namespace {

class HookedSource final : public RandomAccessFile {
public:
    HookedSource(ReadHookFileSystem& files, std::unique_ptr<RandomAccessFile> file)
        : m_files(files), m_file(std::move(file)) {}

    std::int64_t Length() override { return m_file->Length(); }
    std::int64_t SectorSize() override { return m_file->SectorSize(); }
    // A job that hands waiting reads to another thread asks ReadAtOnce first, on its own
    // thread; the hook runs there, once per read, whichever call then reads.
    std::optional<ReadResult> ReadAtOnce(std::int64_t offset,
                                         std::span<std::byte> buffer) override {
        RunHook();
        std::optional<ReadResult> result = m_file->ReadAtOnce(offset, buffer);
        m_hookRan = !result;
        return result;
    }
    ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        if (!std::exchange(m_hookRan, false))
            RunHook();
        return m_file->ReadAt(offset, buffer);
    }
    bool WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
        return m_file->WriteAt(offset, data);
    }
    bool Empty() override { return m_file->Empty(); }
    bool FlushToDevice() override { return m_file->FlushToDevice(); }
    bool Close() override { return m_file->Close(); }
    int LastError() const override { return m_file->LastError(); }
    FilePlace PlaceNow(const std::string& openedAs) override { return m_file->PlaceNow(openedAs); }

private:
    void RunHook() {
        ++m_files.sourceReads;
        if (m_files.beforeSourceRead)
            m_files.beforeSourceRead(m_files.sourceReads);
    }

    ReadHookFileSystem& m_files;
    std::unique_ptr<RandomAccessFile> m_file;
    bool m_hookRan = false; // by ReadAtOnce, for the ReadAt that follows it
};

} // namespace

std::unique_ptr<RandomAccessFile> ReadHookFileSystem::Open(const std::string& path, OpenMode mode,
                                                           OpenFailure* failure) {
    auto file = Files().Open(path, mode, failure);
    if (!file || mode != OpenMode::Source)
        return file;
    return std::make_unique<HookedSource>(*this, std::move(file));
}
