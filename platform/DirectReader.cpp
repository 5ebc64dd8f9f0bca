#include "platform/DirectReader.h"

#include "platform/SourceGone.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t PageSize() {
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    return size;
}

// The smallest unit a direct read may start and end on. Disks and discs name their logical
// sector size; file systems that know their direct-I/O alignment report it through statx.
// Elsewhere 512 bytes, the smallest sector there is; a file system that wants more refuses
// the read, and the reader then widens to a page.
std::int64_t LogicalSectorSize(int fd, const struct stat& status) {
    std::int64_t size = 512;
    if (S_ISBLK(status.st_mode)) {
        int sector = 0;
        if (::ioctl(fd, BLKSSZGET, &sector) == 0)
            size = sector;
    }
#ifdef STATX_DIOALIGN
    struct statx extended {};
    if (!S_ISBLK(status.st_mode) &&
        ::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &extended) == 0 &&
        (extended.stx_mask & STATX_DIOALIGN) != 0)
        size = extended.stx_dio_offset_align;
#endif
    // Sector sizes are powers of two, which lets a block be widened with masks.
    return size > 0 && std::has_single_bit(static_cast<std::uint64_t>(size)) ? size : 512;
}

// unit is a power of two.
std::int64_t RoundDown(std::int64_t value, std::int64_t unit) {
    return value & ~(unit - 1);
}

std::int64_t RoundUp(std::int64_t value, std::int64_t unit) {
    return (value + unit - 1) & ~(unit - 1);
}

} // namespace

std::unique_ptr<DirectReader> DirectReader::Open(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)))
        return nullptr;
    // Reopening through /proc reaches the very file behind fd, even if its path has been
    // renamed or replaced since it was opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int direct;
    do {
        direct = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    } while (direct < 0 && errno == EINTR);
    if (direct < 0)
        return nullptr;
    struct stat reopened {};
    if (::fstat(direct, &reopened) != 0 || reopened.st_dev != status.st_dev ||
        reopened.st_ino != status.st_ino || reopened.st_rdev != status.st_rdev) {
        ::close(direct);
        return nullptr;
    }
    return std::unique_ptr<DirectReader>(
        new DirectReader(direct, LogicalSectorSize(direct, status)));
}

std::unique_ptr<DirectReader> DirectReader::Sharing(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return nullptr;
    return std::unique_ptr<DirectReader>(new DirectReader(own, LogicalSectorSize(own, status)));
}

DirectReader::DirectReader(int fd, std::int64_t sectorSize) : m_fd(fd), m_sectorSize(sectorSize) {}

DirectReader::~DirectReader() {
    ::close(m_fd);
}

void DirectReader::FreeDeleter::operator()(std::byte* bytes) const {
    std::free(bytes);
}

DirectReader::Result DirectReader::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    Result result = ReadAligned(offset, buffer);
    if (result == Result::Refused && m_sectorSize < PageSize()) {
        m_sectorSize = PageSize();
        result = ReadAligned(offset, buffer);
    }
    return result;
}

bool DirectReader::ReserveBounce(std::size_t size) {
    if (size <= m_bounceSize)
        return true;
    // Grows only for a larger block than any before, so a pass allocates at most once.
    const auto page = static_cast<std::size_t>(PageSize());
    const std::size_t rounded = (size + page - 1) / page * page;
    m_bounce.reset(static_cast<std::byte*>(std::aligned_alloc(page, rounded)));
    m_bounceSize = m_bounce ? rounded : 0;
    return m_bounce != nullptr;
}

DirectReader::Result DirectReader::ReadAligned(std::int64_t offset, std::span<std::byte> buffer) {
    const std::int64_t end = offset + static_cast<std::int64_t>(buffer.size());
    const std::int64_t first = RoundDown(offset, m_sectorSize);
    const std::int64_t span = RoundUp(end, m_sectorSize) - first;
    // A block on whole sectors in a buffer that starts on a page needs no copy.
    const bool inPlace =
        first == offset && span == end - offset &&
        reinterpret_cast<std::uintptr_t>(buffer.data()) % static_cast<std::uintptr_t>(PageSize()) ==
            0;
    if (!inPlace && !ReserveBounce(static_cast<std::size_t>(span)))
        return Result::Failed;
    std::byte* into = inPlace ? buffer.data() : m_bounce.get();
    ssize_t got;
    do {
        got = ::pread(m_fd, into, static_cast<std::size_t>(span), first);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno == EINVAL          ? Result::Refused
               : MeansSourceGone(errno) ? Result::Gone
                                        : Result::Failed;
    // The widened span may run past the end of the file, where a short read is normal; the
    // block itself must be there in full.
    if (got < end - first)
        return Result::Failed;
    if (!inPlace)
        std::memcpy(buffer.data(), m_bounce.get() + (offset - first), buffer.size());
    return Result::Read;
}
