#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A real file whose reads fail in the kernel with EIO where they touch chosen byte ranges,
// and take their time where they touch slow ones:
// the test FUSE file system (tests/fuse) mounted on a fresh directory for the life of this
// object, serving the bytes of a backing file. Unmounted again on destruction.
class FaultyDiskMount {
public:
    enum class Caching {
        DirectIo,  // every read reaches the file system with its own range
        PageCache, // the kernel reads whole pages through its cache, like a real disk
        CacheOnly, // PageCache on a file system that refuses direct reads (EINVAL)
    };
    struct Range {
        std::int64_t offset;
        std::int64_t length;
    };
    // Every read that touches it is answered only after delay, and with bytesPerSecond after
    // the time its bytes inside the range take at that rate too, as a worn zone reads.
    struct SlowRange {
        std::int64_t offset;
        std::int64_t length;
        std::chrono::milliseconds delay;
        std::int64_t bytesPerSecond = 0;
    };
    // One read as the file system received it from the kernel.
    struct ServerRead {
        std::int64_t offset;
        std::int64_t length;
        bool ok;
        std::chrono::microseconds answeredAt; // since the file system started
    };
    struct Stats {
        std::int64_t reads = 0;
        std::int64_t failed = 0;
        std::vector<ServerRead> log;
    };

    // failDelay: what every failing read takes before it fails.
    FaultyDiskMount(const std::string& backingPath, Caching caching,
                    const std::vector<Range>& badRanges,
                    const std::vector<SlowRange>& slowRanges = {},
                    std::chrono::milliseconds failDelay = std::chrono::milliseconds(0));
    ~FaultyDiskMount();
    FaultyDiskMount(const FaultyDiskMount&) = delete;
    FaultyDiskMount& operator=(const FaultyDiskMount&) = delete;

    // Empty once mounted; otherwise why the file system is not there, for a test to skip.
    const std::string& SkipReason() const { return m_skipReason; }

    // The faulty file.
    std::string DiskPath() const { return m_mountPoint + "/disk"; }

    // What the file system has served so far.
    Stats ReadStats() const;

    // Takes the disk away, as an unplugged drive, an ejected disc or a drive that stopped
    // answering: "ENODEV", "ENXIO", "ENOMEDIUM", "ENOTCONN" or "EIO" fail every later read with
    // that error; "unplug" fails them with EIO and removes the file from the directory.
    // "back" brings the disk back as it was; "back:PATH" with the bytes of the file at PATH.
    // False when the file system did not take it.
    bool Eject(const std::string& how) const;

private:
    bool WaitUntilMounted();
    void Unmount();

    std::string m_mountPoint;
    std::string m_skipReason;
    int m_server = -1;
    bool m_mounted = false;
};
