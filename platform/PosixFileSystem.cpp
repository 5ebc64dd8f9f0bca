#include "platform/FileSystem.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

int OpenFlags(OpenMode mode) {
    switch (mode) {
    case OpenMode::Source:
    case OpenMode::DestinationTest:
        return O_RDONLY;
    case OpenMode::DestinationEmpty:
    case OpenMode::DestinationWrite:
        // Never O_TRUNC: emptying waits until the write lock is held.
        return O_WRONLY | O_CREAT;
    }
    return O_RDONLY;
}

bool IsWriteMode(OpenMode mode) {
    return mode == OpenMode::DestinationEmpty || mode == OpenMode::DestinationWrite;
}

// "Others may only read": a write lock on the whole file, held by this open file
// description until it is closed. Another job writing the same destination holds
// one too, so this fails instead of cutting a file in use.
bool LockForWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsDirectory(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
        if (path.empty())
            return nullptr;
        int fd;
        do {
            fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return nullptr;
        if (IsDirectory(fd)) {
            ::close(fd);
            return nullptr;
        }
        // Readahead off: on a damaged medium it reads, and fails on, ranges the job never
        // asked for. Blocks smaller than a page are read around the cache altogether.
        std::unique_ptr<DirectReader> direct;
        if (mode == OpenMode::Source) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
            direct = DirectReader::Open(fd);
        }
        auto file = std::make_unique<PosixFile>(fd, std::move(direct));
        if (IsWriteMode(mode) && !LockForWriting(fd))
            return nullptr;
        if (mode == OpenMode::DestinationEmpty && ::ftruncate(fd, 0) != 0)
            return nullptr;
        return file;
    }

    bool Exists(const std::string& path) override {
        struct stat status {};
        return !path.empty() && ::stat(path.c_str(), &status) == 0;
    }

    bool SameFile(const std::string& first, const std::string& second) override {
        struct stat a {};
        struct stat b {};
        if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 ||
            ::stat(second.c_str(), &b) != 0)
            return false;
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
};

} // namespace

FileSystem& LocalFileSystem() {
    static PosixFileSystem files;
    return files;
}
