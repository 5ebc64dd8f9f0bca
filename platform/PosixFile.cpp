#include "platform/PosixFile.h"

#include "platform/DirectReadQueue.h"
#include "platform/FileDescriptor.h"
#include "platform/SourceGone.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace {

std::int64_t PageSize() {
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    return size;
}

// How much of a file's range the page cache holds, asked without reading anything
// (cachestat, Linux 6.5); the structures are the kernel's interface.
struct CacheRange {
    std::uint64_t offset;
    std::uint64_t length;
};
struct CacheCounts {
    std::uint64_t cached;
    std::uint64_t dirty;
    std::uint64_t writeback;
    std::uint64_t evicted;
    std::uint64_t recentlyEvicted;
};
constexpr long CachestatCall = 451; // the same number on every architecture

// The pages of [offset, offset + length) the cache holds; nothing where the kernel cannot say.
std::optional<std::int64_t> CachedPages(int fd, std::int64_t offset, std::int64_t length) {
    CacheRange range{static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length)};
    CacheCounts counts{};
    if (::syscall(CachestatCall, fd, &range, &counts, 0) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(counts.cached);
}

// How far ahead one look at the cache reaches: far enough that a run of blocks asks once.
constexpr std::int64_t CacheLookAhead = 1 << 20;

} // namespace

PosixFile::PosixFile(int fd, std::unique_ptr<DirectReader> direct, std::string sourcePath)
    : m_fd(fd), m_direct(std::move(direct)), m_sourcePath(std::move(sourcePath)) {
    // Taken now: once a drive has gone, even asking the open file about itself may fail.
    struct stat status {};
    if (!m_sourcePath.empty() && ::fstat(m_fd, &status) == 0)
        m_identity = {status.st_dev, status.st_ino, status.st_rdev};
    else
        m_sourcePath.clear();
    struct statfs fileSystem {};
    m_inMemory = !m_sourcePath.empty() && S_ISREG(status.st_mode) &&
                 ::fstatfs(m_fd, &fileSystem) == 0 &&
                 (fileSystem.f_type == TMPFS_MAGIC || fileSystem.f_type == RAMFS_MAGIC);
}

std::unique_ptr<PosixFile> PosixFile::DirectSource(int fd, std::string sourcePath) {
    auto file = std::make_unique<PosixFile>(fd, DirectReader::Sharing(fd), std::move(sourcePath));
    file->m_directOnly = true;
    if (!file->m_direct)
        file->StopReadingDirect();
    return file;
}

PosixFile::~PosixFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t PosixFile::Length() {
    // Seeking to the end gives the size of regular files and block devices alike
    // (fstat reports 0 for a device). Reads and writes name their offsets, so the
    // position this leaves behind does not matter.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

std::int64_t PosixFile::SectorSize() {
    // Through the cache the kernel reads whole pages, whatever was asked for.
    return m_direct ? m_direct->SectorSize() : PageSize();
}

ReadResult PosixFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    const ReadResult result = ReadBlock(offset, buffer);
    // An unplugged drive often fails its reads with a plain I/O error, just like a bad
    // sector; that its node has gone (or now names another device) tells the two apart.
    if (result == ReadResult::Failed && GoneFromItsPath())
        return ReadResult::Gone;
    return result;
}

std::optional<ReadResult> PosixFile::ReadAtOnce(std::int64_t offset, std::span<std::byte> buffer) {
    if (m_inMemory)
        return ReadAt(offset, buffer);
    if (!m_cacheAnswers || m_directOnly)
        return std::nullopt;
    if (m_direct) {
        // Pages the cache holds are good whatever the medium below does now; a read that
        // would go to the device is left to the direct reader, and must not be started
        // through the cache as well: that would read every sector of it twice.
        if (!InPageCache(offset, buffer.size()))
            return std::nullopt;
        const ReadResult read = ReadBuffered(offset, buffer);
        if (read == ReadResult::Read)
            return read;
        return std::nullopt;
    }
    iovec whole{buffer.data(), buffer.size()};
    const ssize_t got = ::preadv2(m_fd, &whole, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    // Some file systems (FUSE among them) cannot tell whether a read would wait; asking them
    // again would only cost a system call per block.
    if (got < 0 && errno == EOPNOTSUPP)
        m_cacheAnswers = false;
    // Anything short of the whole block (a page not in the cache, an error, the end of the
    // file) is left to ReadAt, which reads it as it always would.
    if (got >= 0 && static_cast<std::size_t>(got) == buffer.size())
        return ReadResult::Read;
    return std::nullopt;
}

ReadResult PosixFile::ReadBlock(std::int64_t offset, std::span<std::byte> buffer) {
    if (m_direct) {
        switch (m_direct->ReadAt(offset, buffer)) {
        case DirectReader::Result::Read:
            return ReadResult::Read;
        case DirectReader::Result::Failed:
            return ReadResult::Failed;
        case DirectReader::Result::Gone:
            return ReadResult::Gone;
        case DirectReader::Result::Refused:
            StopReadingDirect(); // this file reads only through the cache, now and later
            break;
        }
    }
    return ReadBuffered(offset, buffer);
}

bool PosixFile::InPageCache(std::int64_t offset, std::size_t length) {
    const std::int64_t end = offset + static_cast<std::int64_t>(length);
    if (offset >= m_cachedFrom && end <= m_cachedTo)
        return true;
    const std::int64_t first = offset / PageSize() * PageSize();
    const std::int64_t fileEnd = Length();
    const std::int64_t last = std::min(std::max(end, first + CacheLookAhead), fileEnd);
    if (last <= first)
        return false;
    const std::int64_t pages = (last - first + PageSize() - 1) / PageSize();
    const std::optional<std::int64_t> cached = CachedPages(m_fd, first, last - first);
    if (!cached) {
        m_cacheAnswers = false; // an older kernel: every block reads from the device
        return false;
    }
    if (*cached < pages)
        return false;
    m_cachedFrom = first;
    m_cachedTo = last;
    return true;
}

std::unique_ptr<SourceReadQueue> PosixFile::OpenReadQueue(unsigned depth) {
    if (!m_direct)
        return nullptr;
    return DirectReadQueue::Open(m_direct->Descriptor(), m_direct->SectorSize(), depth,
                                 [this] { return GoneFromItsPath(); });
}

void PosixFile::StopReadingDirect() {
    m_direct.reset();
    if (!m_directOnly)
        return;
    // Buffers of any alignment may be read into from now on.
    const int status = ::fcntl(m_fd, F_GETFL);
    if (status >= 0)
        ::fcntl(m_fd, F_SETFL, status & ~O_DIRECT);
    m_directOnly = false;
}

ReadResult PosixFile::ReadBuffered(std::int64_t offset, std::span<std::byte> buffer) {
    ssize_t got;
    do {
        got = ::pread(m_fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0 && MeansSourceGone(errno))
        return ReadResult::Gone;
    // Files and devices come up short only at their end or just before a page that could
    // not be read. Either way the block has failed, and asking for the rest would only read
    // that bad page again.
    return got >= 0 && static_cast<std::size_t>(got) == buffer.size() ? ReadResult::Read
                                                                      : ReadResult::Failed;
}

bool PosixFile::GoneFromItsPath() const {
    struct stat named {};
    if (m_sourcePath.empty())
        return false;
    if (::stat(m_sourcePath.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR || MeansSourceGone(errno);
    return named.st_dev != m_identity.device || named.st_ino != m_identity.inode ||
           named.st_rdev != m_identity.drive;
}

bool PosixFile::WriteAt(std::int64_t offset, std::span<const std::byte> data) {
    return WriteAllAt(m_fd, offset, data) || Failed();
}

bool PosixFile::Empty() {
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return Failed();
    return S_ISBLK(status.st_mode) || ::ftruncate(m_fd, 0) == 0 || Failed();
}

bool PosixFile::FlushToDevice() {
    while (::fdatasync(m_fd) != 0) {
        if (errno != EINTR)
            return Failed();
    }
    return true;
}

bool PosixFile::Close() {
    if (m_fd < 0) {
        errno = EBADF;
        return Failed();
    }
    m_direct.reset();
    // The descriptor is gone after close whatever it returns, so it is never retried; an
    // interrupted close may have lost a delayed write and counts as failed.
    const bool closed = ::close(m_fd) == 0 || Failed();
    m_fd = -1;
    return closed;
}

bool PosixFile::Failed() {
    m_error = errno;
    return false;
}

FilePlace PosixFile::PlaceNow(const std::string& openedAs) {
    if (NamesOpenFile(openedAs, m_fd))
        return {};
    // A file that cannot say what it is cannot be found elsewhere either; its path is
    // taken at its word.
    struct stat own {};
    if (::fstat(m_fd, &own) != 0)
        return {};
    // The kernel keeps the name an open file has now; a deleted one has none.
    std::string link(4096, '\0');
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    const ssize_t length = ::readlink(self.c_str(), link.data(), link.size());
    if (own.st_nlink == 0 || length <= 0 || static_cast<std::size_t>(length) >= link.size())
        return {FilePlace::Gone, {}};
    link.resize(static_cast<std::size_t>(length));
    if (!NamesOpenFile(link, m_fd))
        return {FilePlace::Gone, {}};
    return {FilePlace::Moved, link};
}
