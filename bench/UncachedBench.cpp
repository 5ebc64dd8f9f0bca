/*
 * Times the terminal program beside other copying tools on one healthy file, in three passes: held
 * in the page cache, dropped from it, and read through a loop device. Copiers builds the list of
 * competing copies, Measure runs it in rounds, and the best rounds are compared. The comparisons
 * find the tools by their position in the list, so its order must stay in step with them. The
 * passes differ in what is done before each copy and in whether the tools read directly.
 */
#include "bench/UncachedBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/Rounds.h"
#include "cli/TerminalProgram.h"
#include "tests/support/LoopDevice.h"

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t Length = 1024 * MiB;

// Empties a block device's own cache, so that the next read of it reaches the file below.
void FlushDeviceBuffers(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::ioctl(fd, BLKFLSBUF, 0);
    ::close(fd);
}

// The copies of source to destination, each round after prepare (which removes the last
// copy and puts the source where the round needs it): with direct, dd and ddrescue read
// around the cache; without, ddrescue alone, through it.
std::vector<Method> Copiers(const std::string& source, const std::string& destination,
                            const std::string& mapfile, const std::function<void()>& prepare,
                            bool direct) {
    // Captured by value, since these functions are called after Copiers has returned. The map file
    // has to go as well: ddrescue resumes from one it finds, and would take the blocks of the last
    // round as already copied.
    const auto cleanUp = [=] {
        RemoveFile(destination);
        RemoveFile(mapfile);
        prepare();
    };
    // The terminal program is at index 0. With direct, dd follows at 1 and ddrescue at 2; without
    // it, ddrescue is at 1.
    std::vector<Method> methods = {
        {"tellbrook-cli",
         [=] {
             return RunTerminalProgram({"-q", "--yes", "--no-map", source, destination}, "") == 0;
         },
         cleanUp},
    };
    if (direct)
        methods.push_back({"dd iflag=direct bs=1M",
                           [=] {
                               return RunChild({"dd", "if=" + source, "of=" + destination,
                                                "iflag=direct", "bs=1M", "status=none"})
                                          .exitStatus == 0;
                           },
                           cleanUp});
    methods.push_back(
        {direct ? "ddrescue -d" : "ddrescue",
         [=] {
             std::vector<std::string> arguments = {"ddrescue", "-q", source, destination, mapfile};
             // Goes in just after the program's name, giving ddrescue -d -q and then the paths.
             if (direct)
                 arguments.insert(arguments.begin() + 1, "-d");
             return RunChild(arguments).exitStatus == 0;
         },
         cleanUp});
    return methods;
}

// Takes a list built with direct, as it reads three entries.
void PrintRates(const std::vector<Method>& methods) {
    for (const Method& method : methods)
        std::printf("   %-24s %8.0f MiB/s  %7.3f s wall  %7.3f s cpu%s\n", method.name,
                    static_cast<double>(Length / MiB) / method.best.wallSeconds,
                    method.best.wallSeconds, method.best.cpuSeconds, method.ok ? "" : "  (failed)");
    const Method& ours = methods[0];
    // A ratio against a failed copy would mean nothing, so just the single lines are printed then.
    if (!ours.ok || !methods[1].ok || !methods[2].ok)
        return;
    // Every tool copies the same length, so the rates compare as the times turned round: 2.0 s for
    // dd against 2.5 s for the terminal program is 0.80 of its rate.
    std::printf("   %-24s %8.2f x dd's rate        (target >= 0.8)\n",
                "tellbrook-cli:", methods[1].best.wallSeconds / ours.best.wallSeconds);
    std::printf("   %-24s %8.2f x ddrescue's rate  (target >= 1.5)\n", "",
                methods[2].best.wallSeconds / ours.best.wallSeconds);
}

} // namespace

bool BenchUncachedSources(const std::string& directory, const std::string& fastDirectory,
                          int rounds) {
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string healthy = dir.File("healthy-1GiB");
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(healthy, Length)) {
        std::printf("5. could not write the test file\n");
        return false;
    }
    const std::string destination = fastDir.File("copy");
    const std::string mapfile = fastDir.File("ddrescue.map");
    std::printf("\n5. Healthy 1 GiB source not in the page cache, default sizes and order, "
                "copied to %s (best of %d rounds)\n",
                fastDirectory.c_str(), rounds);

    // Where the source is in the cache after all, the reads must cost no more than there.
    std::vector<Method> cached = Copiers(
        healthy, destination, mapfile, [&healthy] { WarmPageCache(healthy); }, false);
    Measure(cached, rounds);
    std::printf("   the same file in the page cache\n");
    for (const Method& method : cached)
        std::printf("   %-24s %7.3f s wall  %7.3f s cpu%s\n", method.name, method.best.wallSeconds,
                    method.best.cpuSeconds, method.ok ? "" : "  (failed)");
    // Processor time is compared here, the terminal program's over ddrescue's, so lower is better,
    // unlike the rate ratios of the other passes.
    if (cached[0].ok && cached[1].ok)
        std::printf("   %-24s %8.2f x ddrescue's cpu   (target <= 1.0)\n",
                    "tellbrook-cli:", cached[0].best.cpuSeconds / cached[1].best.cpuSeconds);

    std::vector<Method> file = Copiers(
        healthy, destination, mapfile, [&healthy] { DropFromPageCache(healthy); }, true);
    Measure(file, rounds);
    std::printf("   a file dropped from the page cache before each copy\n");
    PrintRates(file);

    DropFromPageCache(healthy);
    // Direct I/O makes the device read the file around the page cache, so emptying the device's
    // own buffers before each copy is enough to make the reads reach the disk.
    const LoopDevice device(healthy, {.readOnly = true, .directIo = true});
    // Not getting a loop device is no failure: the reason is printed and the result rests on the
    // file pass.
    if (device.Path().empty()) {
        std::printf("   a loop device: not measured (%s)\n", device.SkipReason().c_str());
        return file[0].ok;
    }
    // The lambda refers to device, which therefore has to outlive the measuring; destroying it
    // earlier would leave the cleanup with a dangling path.
    std::vector<Method> drive = Copiers(
        device.Path(), destination, mapfile, [&] { FlushDeviceBuffers(device.Path()); }, true);
    Measure(drive, rounds);
    std::printf("   a loop device reading the file around the cache (%s)\n", device.Path().c_str());
    PrintRates(drive);
    // Only the terminal program's own copies decide the result; a dd or ddrescue that fails is
    // marked in the printout.
    return file[0].ok && drive[0].ok;
}
