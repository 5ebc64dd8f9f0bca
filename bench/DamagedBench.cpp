#include "bench/DamagedBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/DamagePatterns.h"
#include "bench/FaultyDiskRescue.h"
#include "bench/OutageBench.h"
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

// The terminal program skips damaged areas first by default; the plain passes are the switch.
std::vector<std::string> SkipOption(bool skip) {
    return skip ? std::vector<std::string>{} : std::vector<std::string>{"--no-skip"};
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
    const std::string backing = WriteBackingFile(dir, fastDir, fastDirectory, pattern);
    if (backing.empty())
        return false;
    std::fflush(stdout);
    Rescues r = {RescueByTellbrook({"--no-skip"}, backing, pattern, dir.File("off")),
                 RescueByTellbrook({"--skip"}, backing, pattern, dir.File("skip")),
                 RescueByDdrescue(backing, pattern, dir.File("ddrescue")),
                 {}};
    if (!pattern.slow.empty()) {
        DamagePattern withoutSlowRanges = pattern;
        withoutSlowRanges.slow.clear();
        r.skipWithoutSlowRanges =
            RescueByTellbrook({"--skip"}, backing, withoutSlowRanges, dir.File("skip-fast"));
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
    return RunTerminalProgram(CliArguments(SkipOption(skip), source, destination, ""), "") ==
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
        {"tellbrook-cli --no-skip", [&] { return CliCopy(false, source, destination); },
         removeCopy},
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
    ok = BenchOutages(++number, directory, fastDirectory) && ok;
    return BenchHealthySource(++number, directory, rounds) && ok;
}
