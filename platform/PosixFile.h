#pragma once

#include "platform/FileSystem.h"

// A file descriptor opened by LocalFileSystem(). Reads and writes loop over
// interrupted and partial transfers, so a short transfer is never taken for a whole one.
class PosixFile final : public RandomAccessFile {
public:
    // Takes ownership of fd.
    explicit PosixFile(int fd);
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::int64_t Length() override;
    bool ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
    bool WriteAt(std::int64_t offset, std::span<const std::byte> data) override;
    bool FlushToDevice() override;

private:
    int m_fd;
};
