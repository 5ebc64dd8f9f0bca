#pragma once

#include "platform/DiskService.h"
#include "platform/SourceReadQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The ways the copy job opens a file.
enum class OpenMode {
    Source,           // read only; other programs may read and write it; must exist
    DestinationTest,  // read only; must exist
    DestinationWrite, // write only; created if missing, contents kept; others may only read
};

// What a path names, found without opening it: opening a FIFO blocks, and opening some
// devices has effects of its own.
enum class FileKind {
    Missing,     // nothing there, or nothing that can be looked at
    RegularFile, // a file, also through links
    Drive,       // a block device: a disk, a partition, a disc drive, a loop device…
    Other,       // a folder, a FIFO, a socket, a character device such as /dev/zero
};

// Why an open failed: what changes what the job does next, and the system's reason.
struct OpenFailure {
    enum Kind {
        None,
        NotPermitted, // the user may not open it this way (EACCES, EPERM)
        Locked,       // another program holds it open for writing
        Other,
    };
    Kind kind = None;
    int error = 0; // errno of the call that failed; 0 when there was none
};

// Where the file a job writes is now, against the path it was opened by.
struct FilePlace {
    enum Where {
        AtItsPath, // the path still names this very file
        Moved,     // the file is elsewhere now: at path
        Gone,      // no path names it any more: deleted, or its folder removed
    };
    Where where = AtItsPath;
    std::string path; // with Moved: where it is now
};

enum class ReadResult {
    Read,   // every byte of the buffer was read
    Failed, // some byte could not be read: a bad sector, or the end of the file
    Gone,   // the source is no longer there (unplugged, ejected): no later read will succeed
};

// An open file, read and written at explicit offsets. Closing is destruction, or Close()
// where the caller must know whether the close succeeded.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;

    // Length in bytes (a block device's size); -1 when it cannot be found.
    virtual std::int64_t Length() = 0;

    // The span the medium is read in: reading fewer bytes still reads all of the span
    // around them (a drive's logical sector). 1 where any byte can be read on its own.
    virtual std::int64_t SectorSize() = 0;

    // Fills the whole buffer from offset.
    virtual ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) = 0;

    // ReadAt, but only where it cannot wait on the medium: from the page cache, or from a
    // file held in memory. Nothing when it would have to wait (the buffer's contents are
    // then undefined), and the caller reads with ReadAt.
    virtual std::optional<ReadResult> ReadAtOnce(std::int64_t /*offset*/,
                                                 std::span<std::byte> /*buffer*/) {
        return std::nullopt;
    }

    // A queue for up to depth reads of this source at once; null where the source reads one
    // block at a time only. The file must outlive it.
    virtual std::unique_ptr<SourceReadQueue> OpenReadQueue(unsigned /*depth*/) { return nullptr; }

    // Writes all of data at offset; false when any byte of it was not written.
    virtual bool WriteAt(std::int64_t offset, std::span<const std::byte> data) = 0;

    // Cuts a file to length 0. A drive keeps its length: there is nothing to cut.
    virtual bool Empty() = 0;

    // Pushes what was written down to the device; false when the device did not take it.
    virtual bool FlushToDevice() = 0;

    // Closes the file at once; false when the close reported an error, such as a delayed
    // write that failed. Every later call on the file fails.
    virtual bool Close() = 0;

    // errno of the last write, flush, emptying or close that failed; 0 before any did.
    virtual int LastError() const = 0;

    // Where this file is now, for a file opened at openedAs.
    virtual FilePlace PlaceNow(const std::string& openedAs) = 0;
};

// Opens files by path. Every failure is a null result or false, never an exception.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens only regular files and block devices, and never blocks on anything else.
    // failure, when given, says why a null result came back.
    virtual std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                                   OpenFailure* failure = nullptr) = 0;

    // Opens a drive that Open refused as NotPermitted through the system's disk service, which
    // may first ask for an administrator's password: it returns once the user has answered.
    // mode is Source or DestinationWrite; grant tells how the asking ended.
    virtual std::unique_ptr<RandomAccessFile>
    OpenWithPermission(const std::string& /*path*/, OpenMode /*mode*/, DriveGrant& grant) {
        grant = DriveGrant::Unavailable;
        return nullptr;
    }

    virtual FileKind Kind(const std::string& path) = 0;

    // True when both paths name the same file, through links too.
    virtual bool SameFile(const std::string& first, const std::string& second) = 0;

    // True when writing to destination (a file, new or existing, or a drive) could change
    // what reading source gives: the same drive under another node, a partition of it or
    // its whole disk, a loop device over it or its backing file, a file system stored on it.
    virtual bool SharesStorage(const std::string& source, const std::string& destination) = 0;
};

// The machine's own files.
FileSystem& LocalFileSystem();
