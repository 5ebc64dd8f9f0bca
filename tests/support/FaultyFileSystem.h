#pragma once

#include "platform/FileSystem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The machine's files, with faults where a test puts them: source reads that touch a bad
// range fail like bad sectors, those that touch a slow range take their time like a drive
// struggling with a sector, writes beyond a limit fail like a full disk, opens for writing
// can run out, and flushing or closing a destination can fail as on network storage. It
// also counts what the job did.
//
// Every read but a slow one is answered at once (ReadAtOnce), so a job that hands waiting
// reads to another thread still reads these files on its own thread.
class FaultyFileSystem final : public FileSystem {
public:
    struct Range {
        std::int64_t offset;
        std::int64_t length;
    };

    std::vector<Range> badRanges;  // on every file opened as a source
    std::vector<Range> slowRanges; // on every source: reads that touch one wait first
    std::chrono::milliseconds slowReadDelay{0};
    std::int64_t sectorSize = 512;     // of every source, whatever the disk under the test has
    std::int64_t writeLimit = -1;      // writes that would end past this offset fail; -1: none
    int writeOpensLeft = -1;           // opens for writing that still succeed; -1: no limit
    bool destinationTestFails = false; // an existing destination that cannot be read
    bool flushFails = false;           // of destinations
    bool closeFails = false;           // of destinations
    // Sources take reads in flight (OpenReadQueue), which complete in the order they were
    // started, and a read in flight together with the read of the block just before it is
    // merged with that one, as a block layer merges neighbouring requests: it fails whenever
    // that one fails. A read on its own (ReadAt) fails only on a bad range of its own.
    bool mergingReadQueue = false;
    // While set, every source read gives it: Gone as from a drive that went away, Failed as from
    // one that fails every read.
    std::optional<ReadResult> outage;

    int reads = 0;
    int failedReads = 0;
    std::vector<Range> sourceReadsDone; // every source read that succeeded, in order
    int writes = 0;
    int writeOpens = 0;                     // opens for writing, successful or not
    int openFiles = 0;                      // files open right now
    std::atomic<int> closedWhileReading{0}; // files closed while one of their reads ran

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure = nullptr) override;
    FileKind Kind(const std::string& path) override { return LocalFileSystem().Kind(path); }
    bool SameFile(const std::string& first, const std::string& second) override {
        return LocalFileSystem().SameFile(first, second);
    }
    bool SharesStorage(const std::string& source, const std::string& destination) override {
        return LocalFileSystem().SharesStorage(source, destination);
    }

    bool TouchesBadRange(std::int64_t offset, std::int64_t length) const;
    bool TouchesSlowRange(std::int64_t offset, std::int64_t length) const;
};
