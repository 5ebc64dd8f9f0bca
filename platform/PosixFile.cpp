#include "platform/PosixFile.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {

bool CoversWholePages(std::int64_t offset, std::size_t length) {
    // Pages are a power of two in size, so a mask tells whether both ends fall on one.
    static const auto pageMask = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE)) - 1;
    return pageMask > 0 && ((offset | static_cast<std::int64_t>(length)) & pageMask) == 0;
}

} // namespace

PosixFile::PosixFile(int fd, std::unique_ptr<DirectReader> direct)
    : m_fd(fd), m_direct(std::move(direct)) {}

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
    if (m_direct && !CoversWholePages(offset, buffer.size())) {
        switch (m_direct->ReadAt(offset, buffer)) {
        case DirectReader::Result::Read:
            return true;
        case DirectReader::Result::Failed:
            return false;
        case DirectReader::Result::Refused:
            m_direct.reset(); // this file reads only through the cache, now and later
            break;
        }
    }
    return ReadBuffered(offset, buffer);
}

bool PosixFile::ReadBuffered(std::int64_t offset, std::span<std::byte> buffer) {
    ssize_t got;
    do {
        got = ::pread(m_fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    // Files and devices come up short only at their end or just before a page that could
    // not be read. Either way the block has failed, and asking for the rest would only read
    // that bad page again.
    return got >= 0 && static_cast<std::size_t>(got) == buffer.size();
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
