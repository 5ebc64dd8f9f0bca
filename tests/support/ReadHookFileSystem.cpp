#include "tests/support/ReadHookFileSystem.h"

namespace {

class HookedSource final : public RandomAccessFile {
public:
    HookedSource(ReadHookFileSystem& files, std::unique_ptr<RandomAccessFile> file)
        : m_files(files), m_file(std::move(file)) {}

    std::int64_t Length() override { return m_file->Length(); }
    std::int64_t SectorSize() override { return m_file->SectorSize(); }
    ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        ++m_files.sourceReads;
        if (m_files.beforeSourceRead)
            m_files.beforeSourceRead(m_files.sourceReads);
        return m_file->ReadAt(offset, buffer);
    }
    bool WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
        return m_file->WriteAt(offset, data);
    }
    bool FlushToDevice() override { return m_file->FlushToDevice(); }
    bool Close() override { return m_file->Close(); }

private:
    ReadHookFileSystem& m_files;
    std::unique_ptr<RandomAccessFile> m_file;
};

} // namespace

std::unique_ptr<RandomAccessFile> ReadHookFileSystem::Open(const std::string& path, OpenMode mode,
                                                           OpenFailure* failure) {
    auto file = m_files.Open(path, mode, failure);
    if (!file || mode != OpenMode::Source)
        return file;
    return std::make_unique<HookedSource>(*this, std::move(file));
}
