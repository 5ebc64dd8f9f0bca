#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Reads a source around the page cache (O_DIRECT), so that the device is asked for the
// sectors of one block and nothing else: through the cache one bad sector fails every
// read of the page around it. A block on whole sectors is read straight into a buffer
// aligned for it; any other is widened to whole logical sectors and cut to the block in an
// aligned bounce buffer that is kept from block to block.
class DirectReader {
public:
    enum class Result {
        Read,    // every byte of the block was read
        Failed,  // the medium failed, or the block runs past the end
        Gone,    // the drive or its medium is no longer there
        Refused, // this file does not allow direct reads; read it through the cache instead
    };

    // A second, direct descriptor on the file open as fd; null where the file refuses one.
    static std::unique_ptr<DirectReader> Open(int fd);
    // A reader on fd, which already reads around the cache; fd stays the caller's.
    static std::unique_ptr<DirectReader> Sharing(int fd);

    ~DirectReader();
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    Result ReadAt(std::int64_t offset, std::span<std::byte> buffer);

    // The unit every read is widened to: the logical sector size, or a page once the file
    // has refused reads of single sectors.
    std::int64_t SectorSize() const { return m_sectorSize; }
    // The direct descriptor, for reads that bypass ReadAt (a ring of reads in flight).
    int Descriptor() const { return m_fd; }

private:
    DirectReader(int fd, std::int64_t sectorSize);
    bool ReserveBounce(std::size_t size);
    Result ReadAligned(std::int64_t offset, std::span<std::byte> buffer);

    struct FreeDeleter {
        void operator()(std::byte* bytes) const;
    };

    int m_fd;
    std::int64_t m_sectorSize;
    std::unique_ptr<std::byte, FreeDeleter> m_bounce;
    std::size_t m_bounceSize = 0;
};
