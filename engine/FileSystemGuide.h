#pragma once

#include "rescuemap/ByteRange.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The source as the file-system side reads it while a job runs: every byte it asks for is
// read through the job (from the source where the map does not hold it yet, from the
// destination where it does), so that what it reads is rescued as it goes.
class SourceReads {
public:
    virtual ~SourceReads() = default;

    virtual std::int64_t Length() const = 0;
    // Fills buffer from offset. Bytes that cannot be read are 0xFF, so that an allocation
    // table that fails counts as all in use: the job reads too much rather than too little.
    // False once the job is stopping; buffer is then all 0xFF.
    virtual bool Read(std::int64_t offset, std::span<std::byte> buffer) = 0;
    // The parts of range that could not be read (and read as 0xFF), in order.
    virtual std::vector<ByteRange> Unreadable(ByteRange range) const = 0;
};

// Where the files lie, found by reading a source's partition table and file systems. The job
// reads what Survey reads first, then the files it names, then the rest.
class FileSystemGuide {
public:
    // A line for the job's log about one part of the source (text id of the built-in table,
    // with its parameters).
    struct Note {
        int stringId = 0;
        std::string param1;
        std::string param2;
        std::string param3;
    };

    struct Survey {
        // Where the files' contents and the file systems' own blocks lie, in disk order, not
        // overlapping; empty when no file system could be read.
        std::vector<ByteRange> files;
        std::vector<Note> notes;
    };

    virtual ~FileSystemGuide() = default;

    // Reads the layout and each file system's structures through source; never fails: what
    // cannot be read is named in a note and left for the rest.
    virtual Survey Explore(SourceReads& source) = 0;
};
