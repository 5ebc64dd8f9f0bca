#include "bench/OutageBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/DamagePatterns.h"
#include "bench/FaultyDiskRescue.h"
#include "bench/Stopwatch.h"
#include "cli/TerminalProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto OutageLength = std::chrono::seconds(5);
const char* const Ways[] = {"ENODEV", "EIO", "unplug"};

struct OutageRun {
    std::string problem;
    double wallSeconds = 0;
    std::int64_t lostBytes = 0;
    int outages = 0;                  // taken, of the three
    std::vector<double> resumedAfter; // per outage: seconds from its end to the next good read
    int exitStatus = 0;
};

std::int64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The seconds from back (since the disk's start) to the first good read answered after it.
double ResumedAfter(const std::vector<FaultyDiskMount::ServerRead>& log,
                    std::chrono::microseconds back) {
    const auto next = std::ranges::find_if(log, [&](const FaultyDiskMount::ServerRead& read) {
        return read.ok && read.answeredAt >= back;
    });
    return next == log.end() ? -1 : std::chrono::duration<double>(next->answeredAt - back).count();
}

// Runs copy on its own thread while the disk drops out each time the destination has grown
// by another quarter of the source.
OutageRun RunWithOutages(const std::string& backing, const DamagePattern& pattern,
                         const std::string& destination,
                         const std::function<int(const std::string&)>& copy) {
    OutageRun run;
    const auto started = Clock::now();
    const FaultyDiskMount disk(backing, FaultyDiskMount::Caching::DirectIo, pattern.bad, {},
                               FailDelay);
    if (!disk.SkipReason().empty()) {
        run.problem = disk.SkipReason();
        return run;
    }
    std::vector<std::chrono::microseconds> backs;
    const Stopwatch watch;
    std::future<int> status = std::async(std::launch::async, [&] { return copy(disk.DiskPath()); });
    for (const char* way : Ways) {
        const std::int64_t due = pattern.length * (run.outages + 1) / 4;
        while (SizeOf(destination) < due &&
               status.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        }
        if (status.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
            !disk.Eject(way))
            break;
        ++run.outages;
        std::this_thread::sleep_for(OutageLength);
        if (!disk.Eject("back"))
            break;
        backs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    }
    run.exitStatus = status.get();
    run.wallSeconds = watch.Elapsed().wallSeconds;
    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    run.lostBytes = pattern.length - FiguresOf(log).bytesRead;
    for (const std::chrono::microseconds back : backs)
        run.resumedAfter.push_back(ResumedAfter(log, back));
    return run;
}

void PrintRun(const char* name, const OutageRun& run) {
    std::printf("   %-24s %8d %11lld %8.1f   exit %d; resumed after each outage:", name,
                run.outages, static_cast<long long>(run.lostBytes), run.wallSeconds,
                run.exitStatus);
    for (const double seconds : run.resumedAfter) {
        if (seconds < 0)
            std::printf(" never;");
        else
            std::printf(" %.2f s;", seconds);
    }
    std::printf("\n");
}

} // namespace

bool BenchOutages(int number, const std::string& directory, const std::string& fastDirectory) {
    const DamagePattern pattern = HundredSectors();
    std::printf("\nD%d. %s: %s, the disk dropping out for %lld s at a quarter, half and three "
                "quarters of the copy (ENODEV, EIO everywhere, the file gone)\n",
                number, pattern.name.c_str(), pattern.description.c_str(),
                static_cast<long long>(OutageLength.count()));
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string backing = WriteBackingFile(dir, fastDir, fastDirectory, pattern);
    if (backing.empty())
        return false;
    const Rescue calm = RescueByTellbrook({}, backing, pattern, dir.File("calm"));
    if (!calm.Ok()) {
        std::printf("   not measured: %s\n", calm.problem.c_str());
        return false;
    }
    const std::string destination = dir.File("outages");
    const OutageRun tellbrook =
        RunWithOutages(backing, pattern, destination, [&](const std::string& source) {
            return RunTerminalProgram(CliArguments({}, source, destination, ""), "");
        });
    const std::string ddrescueCopy = dir.File("ddrescue");
    const OutageRun ddrescue =
        RunWithOutages(backing, pattern, ddrescueCopy, [&](const std::string& source) {
            return RunChild({"ddrescue", "-q", "-d", source, ddrescueCopy, ddrescueCopy + ".map"})
                .exitStatus;
        });
    if (!tellbrook.problem.empty() || !ddrescue.problem.empty()) {
        std::printf("   not measured: %s\n",
                    (tellbrook.problem.empty() ? ddrescue.problem : tellbrook.problem).c_str());
        return false;
    }
    std::printf("   %-24s %8s %11s %8s\n", "", "outages", "bytes lost", "wall s");
    std::printf("   %-24s %8s %11lld %8.1f\n", "tellbrook-cli, no outage", "0",
                static_cast<long long>(calm.lostBytes), calm.wallSeconds);
    PrintRun("tellbrook-cli", tellbrook);
    PrintRun("GNU ddrescue -d", ddrescue);
    const std::int64_t byOutages = tellbrook.lostBytes - calm.lostBytes;
    const double slowest =
        tellbrook.resumedAfter.empty() ? -1 : *std::ranges::max_element(tellbrook.resumedAfter);
    const double allowed = calm.wallSeconds + 3.0 * static_cast<double>(OutageLength.count()) + 5.0;
    const bool sameBytes = SameBytes(destination, dir.File("calm"));
    std::printf("   destination: %s as without outages; ddrescue lost %lld bytes to the outages "
                "and ended with status %d\n",
                sameBytes ? "the same" : "NOT the same",
                static_cast<long long>(ddrescue.lostBytes - calm.lostBytes), ddrescue.exitStatus);
    std::printf("   target  %-68s %s\n",
                ("bytes lost to the outages: " + std::to_string(byOutages) + " = 0").c_str(),
                byOutages == 0 ? "met" : "NOT met");
    char text[160];
    std::snprintf(text, sizeof text, "reading goes on after each outage: %.2f s <= 2 s", slowest);
    std::printf("   target  %-68s %s\n", text,
                tellbrook.outages == 3 && slowest >= 0 && slowest <= 2.0 ? "met" : "NOT met");
    std::snprintf(text, sizeof text, "the whole job: %.1f s <= %.1f s (no outage + outages + 5 s)",
                  tellbrook.wallSeconds, allowed);
    std::printf("   target  %-68s %s\n", text,
                tellbrook.wallSeconds <= allowed ? "met" : "NOT met");
    return tellbrook.outages == 3 && sameBytes;
}
