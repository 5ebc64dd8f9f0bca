#include "platform/PosixFile.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

PosixFile::PosixFile(int fd) : m_fd(fd) {}

PosixFile::~PosixFile() {
    ::close(m_fd);
}

std::int64_t PosixFile::Length() {
    // Seeking to the end gives the size of regular files and block devices alike
    // (fstat reports 0 for a device). Reads and writes name their offsets, so the
    // position this leaves behind does not matter.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

bool PosixFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(m_fd, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool PosixFile::WriteAt(std::int64_t offset, std::span<const std::byte> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::pwrite(m_fd, data.data() + done, data.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool PosixFile::FlushToDevice() {
    while (::fdatasync(m_fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
