#include "bench/FaultyDiskRescue.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/Rounds.h"
#include "bench/Stopwatch.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalProgram.h"
#include "rescuemap/MapFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr std::int64_t Sector = 512;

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

// ddrescue's -d: whether the source opens for direct access.
bool OpensDirect(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

std::string WriteBackingFile(const BenchDirectory& dir, const BenchDirectory& fastDir,
                             const std::string& fastDirectory, const DamagePattern& pattern) {
    const std::string backing = fastDir.File("backing");
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(backing, pattern.length)) {
        std::printf("   could not write the backing file under %s\n", fastDirectory.c_str());
        return {};
    }
    return backing;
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
    rescue.log = disk.ReadStats().log;
    const std::vector<FaultyDiskMount::ServerRead>& log = rescue.log;
    rescue.reads = FiguresOf(log);
    rescue.lostBytes = pattern.length - rescue.reads.bytesRead;
    rescue.secondsUntilFastDataOut = SecondsUntilFastDataOut(pattern, log);
    for (const FaultyDiskMount::ServerRead& read : log)
        rescue.failedSectorReads += !read.ok && read.length <= Sector ? 1 : 0;
    return rescue;
}

std::vector<std::string> CliArguments(const std::vector<std::string>& options,
                                      const std::string& source, const std::string& destination,
                                      const std::string& logPath) {
    std::vector<std::string> arguments = {"--yes", "--quiet", "--no-map", "--sizes",
                                          SizesArgument(DefaultSizes)};
    if (!logPath.empty())
        arguments.insert(arguments.end(), {"--log", logPath});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {source, destination});
    return arguments;
}

Rescue RescueByTellbrook(const std::vector<std::string>& options, const std::string& backing,
                         const DamagePattern& pattern, const std::string& destination) {
    const std::string logPath = destination + ".log";
    std::string name = "tellbrook-cli";
    for (const std::string& option : options)
        name += " " + option;
    Rescue rescue =
        RunOnFaultyDisk(name, backing, pattern, [&](const std::string& source) -> std::string {
            const int status =
                RunTerminalProgram(CliArguments(options, source, destination, logPath), "");
            if (status == ExitStatus::Success || status == ExitStatus::BytesLost)
                return "";
            return "tellbrook-cli ended with status " + std::to_string(status);
        });
    rescue.passes = FailuresByPass(logPath);
    return rescue;
}

Rescue RescueByDdrescue(const std::string& backing, const DamagePattern& pattern,
                        const std::string& destination, const std::string& domain) {
    const std::string mapfile = destination + ".map";
    bool direct = false;
    Rescue rescue = RunOnFaultyDisk(
        "GNU ddrescue", backing, pattern, [&](const std::string& source) -> std::string {
            direct = OpensDirect(source);
            std::vector<std::string> arguments = {"ddrescue", "-q"};
            if (direct)
                arguments.push_back("-d");
            if (!domain.empty())
                arguments.push_back("--domain-mapfile=" + domain);
            arguments.insert(arguments.end(), {source, destination, mapfile});
            const int status = RunChild(arguments).exitStatus;
            if (status == 0)
                return "";
            return status < 0 ? "ddrescue could not be run (is gddrescue installed?)"
                              : "ddrescue ended with status " + std::to_string(status);
        });
    rescue.name += direct ? " -d" : " (no -d)";
    if (!domain.empty())
        rescue.name += " --domain";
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

std::string DdrescueVersion() {
    const std::string output = RunChild({"ddrescue", "--version"}).output;
    return output.empty() ? "GNU ddrescue (not found)" : output.substr(0, output.find('\n'));
}
