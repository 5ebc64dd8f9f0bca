/*
 * Wraps POSIX file calls so that callers need not deal with interrupted calls or partial writes,
 * and gives descriptors an owner. Failures come back as return values with the reason left in
 * errno, so a caller must read errno before its next system call.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

UniqueFd::~UniqueFd() {
    // A negative value means there is nothing to close: the open failed, or Release gave the
    // descriptor away.
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        // A partial write is no failure; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteAllAt(int fd, std::int64_t offset, std::span<const std::byte> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // Buffer and file offset advance together: after 4096 of 10000 bytes at offset 512, the
        // next call writes 5904 bytes at 4608.
        const ssize_t put = ::pwrite(fd, data.data() + done, data.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing and gives no error has run out of room.
        if (put == 0)
            errno = ENOSPC;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool NamesOpenFile(const std::string& path, int fd) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool SyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void SyncFolderOf(const std::string& path) {
    const UniqueFd folder(
        OpenRetrying(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY));
    if (folder.Valid())
        SyncRetrying(folder.Get());
}

bool LockForWriting(int fd) {
    // Zeroed because open file description locks require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 reaches to the end of the file, however far it grows.
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}
