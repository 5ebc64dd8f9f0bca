#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/PosixFile.h"
#include "platform/StorageIdentity.h"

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
    case OpenMode::DestinationWrite:
        // Never O_TRUNC: emptying waits until the write lock is held.
        return O_WRONLY | O_CREAT;
    }
    return O_RDONLY;
}

bool IsFileOrDrive(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
}

// Creates a missing file. O_NONBLOCK keeps a FIFO put there meanwhile from blocking the
// open; a regular file ignores it, and it is cleared again.
int CreateFile(const std::string& path, int flags) {
    const int fd = OpenRetrying(path, flags | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (IsFileOrDrive(fd) && status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0)
        return fd;
    ::close(fd);
    errno = EINVAL;
    return -1;
}

// Opens path only when it names a regular file or a block device. The path is first opened
// for reference only (O_PATH), which never blocks on a FIFO and never wakes a device; the
// kind is checked on that very file, which is then opened for real through /proc, so a
// path swapped in between cannot slip through.
int OpenFileOrDrive(const std::string& path, int flags) {
    const UniqueFd reference(OpenRetrying(path, O_PATH));
    if (!reference.Valid())
        return errno == ENOENT && (flags & O_CREAT) != 0 ? CreateFile(path, flags) : -1;
    if (!IsFileOrDrive(reference.Get())) {
        errno = EINVAL;
        return -1;
    }
    return OpenRetrying("/proc/self/fd/" + std::to_string(reference.Get()), flags & ~O_CREAT);
}

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure) override {
        OpenFailure ignored;
        OpenFailure& why = failure ? *failure : ignored;
        why = {OpenFailure::Other, ENOENT};
        if (path.empty())
            return nullptr;
        const int fd = OpenFileOrDrive(path, OpenFlags(mode));
        if (fd < 0) {
            why.error = errno;
            if (errno == EACCES || errno == EPERM)
                why.kind = OpenFailure::NotPermitted;
            return nullptr;
        }
        // Readahead off: on a damaged medium it reads, and fails on, ranges the job never
        // asked for. Blocks smaller than a page are read around the cache altogether.
        std::unique_ptr<DirectReader> direct;
        if (mode == OpenMode::Source) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
            direct = DirectReader::Open(fd);
        }
        auto file = std::make_unique<PosixFile>(fd, std::move(direct),
                                                mode == OpenMode::Source ? path : std::string());
        // Another job writing the same destination holds the lock: this fails instead of
        // writing into a file in use.
        if (mode == OpenMode::DestinationWrite && !LockForWriting(fd)) {
            why = {OpenFailure::Locked, errno};
            return nullptr;
        }
        why = {};
        return file;
    }

    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override {
        const bool forWriting = mode == OpenMode::DestinationWrite;
        const DriveAccess access = OpenThroughDiskService(path, forWriting);
        grant = access.grant;
        if (grant != DriveGrant::Granted)
            return nullptr;
        if (forWriting && !LockForWriting(access.fd)) {
            ::close(access.fd);
            grant = DriveGrant::Failed;
            return nullptr;
        }
        if (forWriting)
            return std::make_unique<PosixFile>(access.fd);
        return PosixFile::DirectSource(access.fd, path);
    }

    FileKind Kind(const std::string& path) override { return KindOfPath(path); }

    bool SameFile(const std::string& first, const std::string& second) override {
        struct stat a {};
        struct stat b {};
        if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 ||
            ::stat(second.c_str(), &b) != 0)
            return false;
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    bool SharesStorage(const std::string& source, const std::string& destination) override {
        return WritesOntoSource(source, destination);
    }
};

} // namespace

FileSystem& LocalFileSystem() {
    static PosixFileSystem files;
    return files;
}
