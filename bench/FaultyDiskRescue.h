#pragma once

#include "bench/BenchFiles.h"
#include "bench/DamagePatterns.h"
#include "bench/PassLog.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/ReadLogFigures.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Rescues of a damaged source served by the faulty FUSE disk, as the disk saw them: by
// tellbrook-cli's own code in this process and by GNU ddrescue.

// What a drive that retries a bad sector before it gives up spends on each failing read;
// real drives spend a second to minutes, which would only scale the times.
inline constexpr auto FailDelay = std::chrono::milliseconds(1);

// One rescue of a damaged source, as the faulty disk saw it.
struct Rescue {
    std::string name;
    std::string problem; // empty when it ran to its end
    std::string note;
    ReadLogFigures reads;
    std::vector<FaultyDiskMount::ServerRead> log; // every read the disk served, in order
    std::int64_t lostBytes = 0;
    std::int64_t failedSectorReads = 0; // failing reads of one sector or less
    double wallSeconds = 0;
    // From the first read to the last that brought bytes outside the slow ranges that no read
    // before it had: how long the fast data waited.
    double secondsUntilFastDataOut = 0;
    std::vector<PassFailures> passes; // tellbrook-cli's, from its log

    bool Ok() const { return problem.empty(); }
};

// The copy: the source on the faulty disk; an empty text when it ran to its end, else what
// went wrong.
using Copy = std::function<std::string(const std::string& source)>;

// The pattern's backing file, written at fastDir's "backing", the copies to go into dir;
// empty, with the reason printed, when a folder or the file could not be made (under
// fastDirectory, as named).
std::string WriteBackingFile(const BenchDirectory& dir, const BenchDirectory& fastDir,
                             const std::string& fastDirectory, const DamagePattern& pattern);

Rescue RunOnFaultyDisk(const std::string& name, const std::string& backing,
                       const DamagePattern& pattern, const Copy& copy);

// tellbrook-cli's arguments: --yes --quiet --no-map, the benchmark's sizes, the options, and a
// log file where logPath is not empty.
std::vector<std::string> CliArguments(const std::vector<std::string>& options,
                                      const std::string& source, const std::string& destination,
                                      const std::string& logPath);

// tellbrook-cli with the options, its passes read from its log.
Rescue RescueByTellbrook(const std::vector<std::string>& options, const std::string& backing,
                         const DamagePattern& pattern, const std::string& destination);

// GNU ddrescue with default settings and a fresh mapfile, -d where the source opens for
// direct access; only the domain's ranges where a domain mapfile is given.
Rescue RescueByDdrescue(const std::string& backing, const DamagePattern& pattern,
                        const std::string& destination, const std::string& domain = {});

std::string DdrescueVersion();
