#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The four ways the copy job opens a file.
enum class OpenMode {
    Source,           // read only; other programs may read and write it; must exist
    DestinationTest,  // read only; must exist
    DestinationEmpty, // write only; created if missing, cut to length 0; others may only read
    DestinationWrite, // write only; created if missing, contents kept; others may only read
};

// An open file, read and written at explicit offsets. Closing is destruction.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;

    // Length in bytes (a block device's size); -1 when it cannot be found.
    virtual std::int64_t Length() = 0;

    // Fills the whole buffer from offset; false when any byte of it could not be read.
    virtual bool ReadAt(std::int64_t offset, std::span<std::byte> buffer) = 0;

    // Writes all of data at offset; false when any byte of it was not written.
    virtual bool WriteAt(std::int64_t offset, std::span<const std::byte> data) = 0;

    // Pushes what was written down to the device.
    virtual bool FlushToDevice() = 0;
};

// Opens files by path. Every failure is a null result or false, never an exception.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) = 0;

    // True when something exists at path, whether or not it can be opened.
    virtual bool Exists(const std::string& path) = 0;

    // True when both paths name the same file, through links too.
    virtual bool SameFile(const std::string& first, const std::string& second) = 0;
};

// The machine's own files.
FileSystem& LocalFileSystem();
