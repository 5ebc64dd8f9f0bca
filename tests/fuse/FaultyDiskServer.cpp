// A FUSE file system for tests that serves one read-only file, "disk", with the bytes of a
// backing file. Every read of it that touches a bad range fails with EIO, the way a bad
// sector fails in the kernel; every read that touches a slow range is answered only after
// its delay, plus the time its bytes inside the range take at the range's rate when it has
// one, the way a drive struggles with a weak sector or a worn zone; with
// "fail-delay:MILLISECONDS" every failing read takes that long first, the way a drive retries
// a bad sector before it gives up. "stats" tells how it was read: a header line
// "reads <n> failed <m>", then one line "<offset> <length> ok|fail <microseconds>" per read of
// "disk", the last figure when the read was answered, counted from the server's start.
//
//   tellbrook_faulty_disk MOUNTPOINT BACKING_FILE direct|cache|cache-only
//                         [OFFSET:LENGTH | slow:OFFSET:LENGTH:MILLISECONDS[:BYTES_PER_SECOND]
//                          | fail-delay:MILLISECONDS ...]
//
// "direct" serves "disk" with direct I/O, so every read of a program reaches the server with
// its own range. "cache" lets the kernel read "disk" through its page cache in whole pages,
// like a real disk. "cache-only" is "cache" on a file system that accepts O_DIRECT opens but
// refuses direct reads with EINVAL, as some do. "stats" is always direct, so it is never
// stale. Writing to "eject" takes the disk away as a drive that is unplugged, ejected or
// stops answering: "ENODEV", "ENXIO", "ENOMEDIUM", "ENOTCONN" or "EIO" make every later read of
// "disk" fail with that error, "unplug" makes them fail with EIO and "disk" vanish from the
// directory; "back" brings it back as it was, "back:PATH" with the bytes of another file, as
// another drive put in its place. Runs in the
// foreground, single-threaded, until unmounted.

#define FUSE_USE_VERSION 31
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* DiskPath = "/disk";
constexpr const char* StatsPath = "/stats";
constexpr const char* EjectPath = "/eject";

struct Range {
    std::int64_t offset;
    std::int64_t length;
    std::int64_t delayMilliseconds = 0; // of a slow range, for every read touching it
    std::int64_t bytesPerSecond = 0;    // of a slow range: its bytes' rate; 0 for no limit
};

struct Disk {
    int backing = -1;
    std::int64_t size = 0;
    bool directIo = true;
    bool refuseDirectReads = false;
    std::vector<Range> bad;
    std::vector<Range> slow;
    std::int64_t failDelayMilliseconds = 0; // what every failing read takes
    int goneError = 0;                      // once the disk is taken away: the error of every read
    bool unplugged = false;
    std::int64_t reads = 0;
    std::int64_t failed = 0;
    std::string log;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

Disk g_disk;

std::string StatsText() {
    return "reads " + std::to_string(g_disk.reads) + " failed " + std::to_string(g_disk.failed) +
           "\n" + g_disk.log;
}

bool Touches(const Range& range, std::int64_t offset, std::int64_t length) {
    return offset < range.offset + range.length && range.offset < offset + length;
}

bool TouchesBadRange(std::int64_t offset, std::int64_t length) {
    for (const Range& bad : g_disk.bad) {
        if (Touches(bad, offset, length))
            return true;
    }
    return false;
}

// The server is single-threaded, so a slow read holds up every other request too, as a
// drive busy with one sector does.
void WaitForSlowRanges(std::int64_t offset, std::int64_t length) {
    for (const Range& slow : g_disk.slow) {
        if (!Touches(slow, offset, length))
            continue;
        auto delay = std::chrono::microseconds(slow.delayMilliseconds * 1000);
        if (slow.bytesPerSecond > 0) {
            const std::int64_t inside = std::min(offset + length, slow.offset + slow.length) -
                                        std::max(offset, slow.offset);
            delay += std::chrono::microseconds(inside * 1000000 / slow.bytesPerSecond);
        }
        std::this_thread::sleep_for(delay);
    }
}

std::int64_t MicrosecondsSinceStart() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 g_disk.started)
        .count();
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
    std::memset(status, 0, sizeof *status);
    if (std::strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0555;
        status->st_nlink = 2;
    } else if (std::strcmp(path, DiskPath) == 0 && !g_disk.unplugged) {
        status->st_mode = S_IFREG | 0444;
        status->st_nlink = 1;
        status->st_size = g_disk.size;
    } else if (std::strcmp(path, StatsPath) == 0) {
        status->st_mode = S_IFREG | 0444;
        status->st_nlink = 1;
        status->st_size = static_cast<off_t>(StatsText().size());
    } else if (std::strcmp(path, EjectPath) == 0) {
        status->st_mode = S_IFREG | 0222;
        status->st_nlink = 1;
    } else {
        return -ENOENT;
    }
    return 0;
}

int ReadDir(const char* path, void* entries, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", DiskPath + 1, StatsPath + 1, EjectPath + 1})
        fill(entries, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    if (std::strcmp(path, EjectPath) == 0) {
        file->direct_io = 1;
        return (file->flags & O_ACCMODE) == O_WRONLY ? 0 : -EACCES;
    }
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    if (std::strcmp(path, DiskPath) == 0) {
        file->direct_io = g_disk.directIo ? 1 : 0;
        file->keep_cache = 0;
        file->fh = (file->flags & O_DIRECT) != 0 ? 1 : 0; // read sees no open flags

        return 0;
    }
    if (std::strcmp(path, StatsPath) == 0) {
        file->direct_io = 1;
        return 0;
    }
    return -ENOENT;
}

int ReadStats(char* buffer, std::size_t size, off_t offset) {
    const std::string text = StatsText();
    if (offset >= static_cast<off_t>(text.size()))
        return 0;
    const std::size_t count = std::min(size, text.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, text.data() + offset, count);
    return static_cast<int>(count);
}

int ReadDisk(char* buffer, std::size_t size, off_t offset) {
    const std::int64_t length = std::max<std::int64_t>(
        0, std::min<std::int64_t>(static_cast<std::int64_t>(size), g_disk.size - offset));
    ++g_disk.reads;
    WaitForSlowRanges(offset, length);
    const bool bad = g_disk.goneError != 0 || TouchesBadRange(offset, length);
    if (bad && g_disk.failDelayMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_disk.failDelayMilliseconds));
    g_disk.failed += bad ? 1 : 0;
    g_disk.log += std::to_string(offset) + " " + std::to_string(length) +
                  (bad ? " fail " : " ok ") + std::to_string(MicrosecondsSinceStart()) + "\n";
    if (bad)
        return g_disk.goneError != 0 ? -g_disk.goneError : -EIO;
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(g_disk.backing, buffer + done,
                                    static_cast<std::size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -EIO;
        done += got;
    }
    return static_cast<int>(done);
}

int Read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
    if (std::strcmp(path, DiskPath) == 0)
        return g_disk.refuseDirectReads && file->fh == 1 ? -EINVAL : ReadDisk(buffer, size, offset);
    if (std::strcmp(path, StatsPath) == 0)
        return ReadStats(buffer, size, offset);
    return -ENOENT;
}

// "back" ends the outage, with the same bytes; "back:PATH" with the bytes of another file
// from then on, as another drive put in its place.
bool ComeBack(const std::string& how) {
    if (how.starts_with("back:")) {
        const int backing = ::open(how.substr(5).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (backing < 0 || ::fstat(backing, &status) != 0)
            return false;
        ::close(g_disk.backing);
        g_disk.backing = backing;
        g_disk.size = status.st_size;
    } else if (how != "back") {
        return false;
    }
    g_disk.unplugged = false;
    g_disk.goneError = 0;
    return true;
}

int Write(const char* path, const char* buffer, std::size_t size, off_t, fuse_file_info*) {
    if (std::strcmp(path, EjectPath) != 0)
        return -EROFS;
    const std::string how(buffer, size);
    if (ComeBack(how))
        return static_cast<int>(size);
    const bool unplug = how == "unplug";
    const int error = how == "ENODEV"      ? ENODEV
                      : how == "ENXIO"     ? ENXIO
                      : how == "ENOMEDIUM" ? ENOMEDIUM
                      : how == "ENOTCONN"  ? ENOTCONN
                      : how == "EIO"       ? EIO
                      : unplug             ? EIO
                                           : 0;
    if (error == 0)
        return -EINVAL;
    g_disk.unplugged = unplug;
    g_disk.goneError = error;
    return static_cast<int>(size);
}

bool ParseRange(const char* text, Range& range) {
    long long offset = 0;
    long long length = 0;
    char end = 0;
    if (std::sscanf(text, "%lld:%lld%c", &offset, &length, &end) != 2 || offset < 0 || length < 1)
        return false;
    range = {offset, length};
    return true;
}

bool ParseFailDelay(const char* text, std::int64_t& milliseconds) {
    long long delay = 0;
    char end = 0;
    if (std::sscanf(text, "fail-delay:%lld%c", &delay, &end) != 1 || delay < 0)
        return false;
    milliseconds = delay;
    return true;
}

bool ParseSlowRange(const char* text, Range& range) {
    long long offset = 0;
    long long length = 0;
    long long delay = 0;
    long long rate = 0;
    char end = 0;
    const int fields =
        std::sscanf(text, "slow:%lld:%lld:%lld:%lld%c", &offset, &length, &delay, &rate, &end);
    if ((fields != 3 && fields != 4) || offset < 0 || length < 1 || delay < 0 || rate < 0)
        return false;
    range = {offset, length, delay, rate};
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 4 ? argv[3] : "";
    if (mode != "direct" && mode != "cache" && mode != "cache-only") {
        std::fprintf(stderr,
                     "usage: %s MOUNTPOINT BACKING_FILE direct|cache|cache-only "
                     "[OFFSET:LENGTH | slow:OFFSET:LENGTH:MILLISECONDS[:BYTES_PER_SECOND] | "
                     "fail-delay:MILLISECONDS ...]\n",
                     argv[0]);
        return 2;
    }
    g_disk.backing = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat backing {};
    if (g_disk.backing < 0 || ::fstat(g_disk.backing, &backing) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    g_disk.size = backing.st_size;
    g_disk.directIo = mode == "direct";
    g_disk.refuseDirectReads = mode == "cache-only";
    for (int i = 4; i < argc; ++i) {
        Range range{};
        if (ParseSlowRange(argv[i], range)) {
            g_disk.slow.push_back(range);
        } else if (ParseFailDelay(argv[i], g_disk.failDelayMilliseconds)) {
            continue;
        } else if (ParseRange(argv[i], range)) {
            g_disk.bad.push_back(range);
        } else {
            std::fprintf(
                stderr,
                "%s: neither OFFSET:LENGTH, slow:OFFSET:LENGTH:MILLISECONDS[:BYTES_PER_SECOND] nor "
                "fail-delay:MILLISECONDS: %s\n",
                argv[0], argv[i]);
            return 2;
        }
    }

    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.open = Open;
    operations.read = Read;
    operations.readdir = ReadDir;
    operations.write = Write;
    // Foreground and single-threaded: the test that started the server stops it by
    // unmounting, and the counters need no lock. Attributes are never cached, so "stats"
    // shows its current size.
    std::string mountOptions = "fsname=tellbrook_faulty_disk,attr_timeout=0,entry_timeout=0";
    char* arguments[] = {argv[0],
                         argv[1],
                         const_cast<char*>("-f"),
                         const_cast<char*>("-s"),
                         const_cast<char*>("-o"),
                         mountOptions.data()};
    return fuse_main(6, arguments, &operations, nullptr);
}
