#include "bench/DamagedBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/DamagePatterns.h"
#include "bench/PassLog.h"
#include "bench/Rounds.h"
#include "bench/Stopwatch.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalProgram.h"
#include "rescuemap/MapFile.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/ReadLogFigures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace {

// What a drive that retries a bad sector before it gives up spends on each failing read;
// real drives spend a second to minutes, which would only scale the times.
constexpr auto FailDelay = std::chrono::milliseconds(1);
constexpr std::int64_t Sector = 512;

// One rescue of a damaged source, as the faulty disk saw it.
struct Rescue {
    std::string name;
    std::string problem; // empty when it ran to its end
    std::string note;
    ReadLogFigures reads;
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

bool TouchesSlowRange(const DamagePattern& pattern, const FaultyDiskMount::ServerRead& read) {
    return std::ranges::any_of(pattern.slow, [&](const FaultyDiskMount::SlowRange& slow) {
        return read.offset < slow.offset + slow.length && slow.offset < read.offset + read.length;
    });
}

double SecondsUntilFastDataOut(const DamagePattern& pattern,
                               const std::vector<FaultyDiskMount::ServerRead>& log) {
    std::vector<FaultyDiskMount::ServerRead> fast;
    std::ranges::copy_if(log, std::back_inserter(fast),
                         [&](const auto& read) { return !TouchesSlowRange(pattern, read); });
    const ReadLogFigures figures = FiguresOf(fast);
    if (log.empty() || figures.readsUntilComplete == 0)
        return 0;
    const auto last = fast[static_cast<std::size_t>(figures.readsUntilComplete - 1)].answeredAt;
    return std::chrono::duration<double>(last - log.front().answeredAt).count();
}

Rescue RunOnFaultyDisk(const std::string& name, const std::string& backing,
                       const DamagePattern& pattern, const Copy& copy) {
    Rescue rescue;
    rescue.name = name;
    const FaultyDiskMount disk(backing, FaultyDiskMount::Caching::DirectIo, pattern.bad,
                               pattern.slow, FailDelay);
    if (!disk.SkipReason().empty()) {
        rescue.problem = disk.SkipReason();
        return rescue;
    }
    const Stopwatch watch;
    rescue.problem = copy(disk.DiskPath());
    rescue.wallSeconds = watch.Elapsed().wallSeconds;
    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    rescue.reads = FiguresOf(log);
    rescue.lostBytes = pattern.length - rescue.reads.bytesRead;
    rescue.secondsUntilFastDataOut = SecondsUntilFastDataOut(pattern, log);
    for (const FaultyDiskMount::ServerRead& read : log)
        rescue.failedSectorReads += !read.ok && read.length <= Sector ? 1 : 0;
    return rescue;
}

std::vector<std::string> CliArguments(bool skip, const std::string& source,
                                      const std::string& destination, const std::string& logPath) {
    std::vector<std::string> arguments = {"--yes", "--quiet", "--no-map", "--sizes",
                                          SizesArgument(DefaultSizes)};
    if (!logPath.empty())
        arguments.insert(arguments.end(), {"--log", logPath});
    if (skip)
        arguments.push_back("--skip");
    arguments.insert(arguments.end(), {source, destination});
    return arguments;
}

Rescue RescueByTellbrook(bool skip, const std::string& backing, const DamagePattern& pattern,
                         const std::string& destination) {
    const std::string logPath = destination + ".log";
    Rescue rescue =
        RunOnFaultyDisk(skip ? "tellbrook-cli --skip" : "tellbrook-cli", backing, pattern,
                        [&](const std::string& source) -> std::string {
                            const int status = RunTerminalProgram(
                                CliArguments(skip, source, destination, logPath), "");
                            if (status == ExitStatus::Success || status == ExitStatus::BytesLost)
                                return "";
                            return "tellbrook-cli ended with status " + std::to_string(status);
                        });
    rescue.passes = FailuresByPass(logPath);
    return rescue;
}

// ddrescue's -d: whether the source opens for direct access.
bool OpensDirect(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

Rescue RescueByDdrescue(const std::string& backing, const DamagePattern& pattern,
                        const std::string& destination) {
    const std::string mapfile = destination + ".map";
    bool direct = false;
    Rescue rescue = RunOnFaultyDisk(
        "GNU ddrescue", backing, pattern, [&](const std::string& source) -> std::string {
            direct = OpensDirect(source);
            std::vector<std::string> arguments = {"ddrescue", "-q"};
            if (direct)
                arguments.push_back("-d");
            arguments.insert(arguments.end(), {source, destination, mapfile});
            const int status = RunChild(arguments).exitStatus;
            if (status == 0)
                return "";
            return status < 0 ? "ddrescue could not be run (is gddrescue installed?)"
                              : "ddrescue ended with status " + std::to_string(status);
        });
    rescue.name += direct ? " -d" : " (no -d)";
    // What ddrescue lost is every byte its mapfile does not call finished, read as Tellbrook
    // reads a ddrescue map to resume from it.
    const MapFileRead map = ReadMapFile(mapfile, pattern.length);
    if (map.state != MapFileState::Read) {
        if (rescue.Ok())
            rescue.problem = "its mapfile could not be read";
        return rescue;
    }
    const std::int64_t unfinished = pattern.length - map.map->Total(MapStatus::Copied);
    if (unfinished != rescue.lostBytes)
        rescue.note = "its mapfile says " + std::to_string(unfinished) +
                      " bytes lost, the disk's read log " + std::to_string(rescue.lostBytes);
    rescue.lostBytes = unfinished;
    return rescue;
}

struct Target {
    std::string text;
    bool met;
};

Target AtMost(const std::string& what, std::int64_t value, std::int64_t limit) {
    return {what + ": " + std::to_string(value) + " <= " + std::to_string(limit), value <= limit};
}

struct Rescues {
    Rescue off;
    Rescue skip;
    Rescue ddrescue;
    Rescue skipWithoutSlowRanges; // run only for a pattern with slow ranges
};

// A damage pattern and what the rescue with --skip must reach on it.
struct DamageFigure {
    DamagePattern pattern;
    std::function<std::vector<Target>(const DamagePattern&, const Rescues&)> targets;
};

// Every pattern: --skip fails no more reads than ddrescue, before its readable data is out
// and in all.
std::vector<Target> NoWorseThanDdrescue(const Rescues& r) {
    return {AtMost("--skip, failing reads until complete, at most ddrescue's",
                   r.skip.reads.failedBeforeComplete, r.ddrescue.reads.failedBeforeComplete),
            AtMost("--skip, failing reads, at most ddrescue's", r.skip.reads.failed,
                   r.ddrescue.reads.failed)};
}

Target AtMostSeconds(const std::string& what, double value, double limit) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: %.2f s <= %.2f s", what.c_str(), value, limit);
    return {text, value <= limit};
}

std::vector<DamageFigure> DamageFigures() {
    return {
        {LongStretch(),
         [](const DamagePattern&, const Rescues& r) {
             return std::vector<Target>{AtMost("--skip, failing reads until complete",
                                               r.skip.reads.failedBeforeComplete, 40)};
         }},
        {ScatteredSectors(),
         [](const DamagePattern& pattern, const Rescues& r) {
             return std::vector<Target>{AtMost("--skip, failing reads, at most 2 per bad sector",
                                               r.skip.reads.failed,
                                               2 * static_cast<std::int64_t>(pattern.bad.size()))};
         }},
        {ManyStretches(),
         [](const DamagePattern&, const Rescues&) {
             return std::vector<Target>{};
         }},
        {WornStretchWithIslands(),
         [](const DamagePattern&, const Rescues& r) {
             return std::vector<Target>{AtMost("--skip, failing reads until complete",
                                               r.skip.reads.failedBeforeComplete, 2500)};
         }},
        {SlowZone(),
         [](const DamagePattern&, const Rescues& r) {
             const double withoutZone = r.skipWithoutSlowRanges.wallSeconds;
             return std::vector<Target>{
                 AtMostSeconds("--skip, until the data outside the zone is out",
                               r.skip.secondsUntilFastDataOut, 1.2 * withoutZone + 2.0),
                 AtMostSeconds("--skip, the whole job, 1.05 x ddrescue's", r.skip.wallSeconds,
                               1.05 * r.ddrescue.wallSeconds)};
         }},
    };
}

void PrintRescue(const Rescue& rescue) {
    if (!rescue.Ok()) {
        std::printf("   %-24s not measured: %s\n", rescue.name.c_str(), rescue.problem.c_str());
        return;
    }
    std::printf("   %-24s %8lld %8lld   %8lld %8lld   %11lld %8.1f\n", rescue.name.c_str(),
                static_cast<long long>(rescue.reads.reads),
                static_cast<long long>(rescue.reads.failed),
                static_cast<long long>(rescue.reads.readsUntilComplete),
                static_cast<long long>(rescue.reads.failedBeforeComplete),
                static_cast<long long>(rescue.lostBytes), rescue.wallSeconds);
}

// Tellbrook's failing reads pass by pass, and how many of them came before the readable data
// was complete. Each failed block of the log is one failing read of the disk, in the same
// order, unless the counts say otherwise.
void PrintPasses(const Rescue& rescue) {
    std::int64_t logged = 0;
    for (const PassFailures& pass : rescue.passes)
        logged += pass.failedBlocks;
    std::printf("   %-24s", rescue.name.c_str());
    std::int64_t beforeComplete = rescue.reads.failedBeforeComplete;
    for (const PassFailures& pass : rescue.passes) {
        const std::int64_t before = std::min(beforeComplete, pass.failedBlocks);
        beforeComplete -= before;
        std::printf(" %s %lld", pass.name.c_str(), static_cast<long long>(pass.failedBlocks));
        if (logged == rescue.reads.failed)
            std::printf(" (%lld)", static_cast<long long>(before));
        std::printf(";");
    }
    if (logged != rescue.reads.failed)
        std::printf(" the log counts %lld failed blocks, the disk %lld failing reads",
                    static_cast<long long>(logged), static_cast<long long>(rescue.reads.failed));
    std::printf("\n");
}

bool BenchPattern(const DamageFigure& figure, int number, const std::string& directory,
                  const std::string& fastDirectory) {
    const DamagePattern& pattern = figure.pattern;
    std::printf("\nD%d. %s: %s (%.2f MiB unreadable)\n", number, pattern.name.c_str(),
                pattern.description.c_str(),
                static_cast<double>(BadBytes(pattern)) / static_cast<double>(MiB));
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string backing = fastDir.File("backing");
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(backing, pattern.length)) {
        std::printf("   could not write the backing file under %s\n", fastDirectory.c_str());
        return false;
    }
    std::fflush(stdout);
    Rescues r = {RescueByTellbrook(false, backing, pattern, dir.File("off")),
                 RescueByTellbrook(true, backing, pattern, dir.File("skip")),
                 RescueByDdrescue(backing, pattern, dir.File("ddrescue")),
                 {}};
    if (!pattern.slow.empty()) {
        DamagePattern withoutSlowRanges = pattern;
        withoutSlowRanges.slow.clear();
        r.skipWithoutSlowRanges =
            RescueByTellbrook(true, backing, withoutSlowRanges, dir.File("skip-fast"));
        r.skipWithoutSlowRanges.name += " (no zone)";
    }
    std::printf("   %-24s %8s %8s   %8s %8s   %11s %8s\n", "", "reads", "failing", "reads",
                "failing", "bytes lost", "wall s");
    std::printf("   %-24s %8s %8s   %17s\n", "", "", "", "until complete");
    for (const Rescue* rescue : {&r.off, &r.skip, &r.ddrescue})
        PrintRescue(*rescue);
    if (!pattern.slow.empty()) {
        PrintRescue(r.skipWithoutSlowRanges);
        std::printf("   seconds until the data outside the slow zone is out:");
        for (const Rescue* rescue : {&r.off, &r.skip, &r.ddrescue, &r.skipWithoutSlowRanges})
            std::printf(" %s %.2f;", rescue->name.c_str(), rescue->secondsUntilFastDataOut);
        std::printf("\n");
    }
    if (!r.off.Ok() || !r.skip.Ok() || !r.ddrescue.Ok() ||
        (!pattern.slow.empty() && !r.skipWithoutSlowRanges.Ok()))
        return false;
    if (!r.ddrescue.note.empty())
        std::printf("   note: %s\n", r.ddrescue.note.c_str());

    std::printf("   failing reads by pass (until complete):\n");
    PrintPasses(r.off);
    PrintPasses(r.skip);
    std::printf("   %-24s %lld larger than a sector, %lld of one sector\n", r.ddrescue.name.c_str(),
                static_cast<long long>(r.ddrescue.reads.failed - r.ddrescue.failedSectorReads),
                static_cast<long long>(r.ddrescue.failedSectorReads));

    const bool same = SameBytes(dir.File("skip"), dir.File("off"));
    const bool sameLoss = r.skip.lostBytes == r.off.lostBytes;
    std::printf("   destination with --skip: %s; bytes lost: %s; ddrescue's destination: %s\n",
                same ? "same" : "DIFFERENT", sameLoss ? "same" : "DIFFERENT",
                SameBytes(dir.File("ddrescue"), dir.File("off")) ? "same" : "different");
    std::vector<Target> targets = NoWorseThanDdrescue(r);
    std::ranges::copy(figure.targets(pattern, r), std::back_inserter(targets));
    targets.push_back(
        {"--skip, bytes lost as with the switch off: " + std::to_string(r.skip.lostBytes) + " = " +
             std::to_string(r.off.lostBytes),
         sameLoss});
    for (const Target& target : targets)
        std::printf("   target  %-68s %s\n", target.text.c_str(), target.met ? "met" : "NOT met");
    return same && sameLoss;
}

bool CliCopy(bool skip, const std::string& source, const std::string& destination) {
    return RunTerminalProgram(CliArguments(skip, source, destination, ""), "") ==
           ExitStatus::Success;
}

bool BenchHealthySource(int number, const std::string& directory, int rounds) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("healthy-1GiB");
    const std::string destination = dir.File("copy");
    if (dir.Path().empty() || !WriteTestFile(source, 1024 * MiB)) {
        std::printf("\nD%d. could not write a 1 GiB file under %s\n", number, directory.c_str());
        return false;
    }
    WarmPageCache(source);
    const auto removeCopy = [&] {
        RemoveFile(destination);
    };
    std::vector<Method> methods = {
        {"tellbrook-cli", [&] { return CliCopy(false, source, destination); }, removeCopy},
        {"tellbrook-cli --skip", [&] { return CliCopy(true, source, destination); }, removeCopy},
    };
    Measure(methods, rounds);
    std::printf("\nD%d. healthy source: 1 GiB file in the page cache, not on the faulty disk "
                "(best of %d rounds)\n",
                number, rounds);
    for (const Method& method : methods) {
        std::printf("   %-24s %8.3f s wall %8.3f s cpu%s\n", method.name, method.best.wallSeconds,
                    method.best.cpuSeconds, method.ok ? "" : "  (failed)");
    }
    if (!methods[0].ok || !methods[1].ok)
        return false;
    const double wall = methods[1].best.wallSeconds / methods[0].best.wallSeconds;
    const double cpu = methods[1].best.cpuSeconds / methods[0].best.cpuSeconds;
    std::printf("   target  --skip / switch off, cpu: %.3f <= 1.01 (wall %.3f)%*s %s\n", cpu, wall,
                28, "", cpu <= 1.01 ? "met" : "NOT met");
    return true;
}

std::string DdrescueVersion() {
    const std::string output = RunChild({"ddrescue", "--version"}).output;
    return output.empty() ? "GNU ddrescue (not found)" : output.substr(0, output.find('\n'));
}

} // namespace

bool BenchDamagedMedia(const std::string& directory, const std::string& fastDirectory, int rounds) {
    std::printf("\nDamaged media: each source served by the faulty FUSE disk (direct mode), "
                "%lld ms per failing read,\nits backing file on %s, the copies on %s.\n"
                "tellbrook-cli: its own code in this process, sizes %s, --no-map.\n"
                "%s: default settings, a fresh mapfile, -d where the source opens for direct "
                "access.\n"
                "\"until complete\": up to the last read that brought readable bytes no read "
                "before it had.\n",
                static_cast<long long>(FailDelay.count()), fastDirectory.c_str(), directory.c_str(),
                SizesArgument(DefaultSizes).c_str(), DdrescueVersion().c_str());
    bool ok = true;
    int number = 0;
    for (const DamageFigure& figure : DamageFigures()) {
        ok = BenchPattern(figure, ++number, directory, fastDirectory) && ok;
        std::fflush(stdout);
    }
    return BenchHealthySource(++number, directory, rounds) && ok;
}
