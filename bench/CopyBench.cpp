#include "bench/CopyBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/PlainCopy.h"
#include "bench/Rounds.h"
#include "bench/Stopwatch.h"
#include "engine/CopyJob.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void PrintRatio(const char* what, const Method& engine, const Method& other, const char* target) {
    if (!engine.ok || !other.ok) {
        std::printf("   %-28s not measured (a copy failed)\n", what);
        return;
    }
    std::printf("   %-28s %.3f wall, %.3f cpu   (%s)\n", what,
                engine.best.wallSeconds / other.best.wallSeconds,
                engine.best.cpuSeconds / other.best.cpuSeconds, target);
}

} // namespace

bool BenchHealthyCopy(const std::string& directory, int rounds) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("healthy-1GiB");
    const std::string destination = dir.File("copy");
    const std::string mapfile = dir.File("ddrescue.map");
    if (dir.Path().empty() || !WriteTestFile(source, 1024 * MiB)) {
        std::printf("1. could not write a 1 GiB file under %s\n", directory.c_str());
        return false;
    }
    WarmPageCache(source);
    auto removeCopy = [&] {
        RemoveFile(destination);
        RemoveFile(destination + ".map");
    };
    std::vector<Method> methods = {
        {"engine (RunJob, null host)",
         [&] { return NullHostCopy(source, destination, DefaultSizes); }, removeCopy},
        {"engine with its rescue map",
         [&] {
             return NullHostCopy(source, destination, DefaultSizes,
                                 {.emptyDestination = true, .rescueMap = true});
         },
         removeCopy},
        {"plain 32 KiB loop", [&] { return PlainBufferedCopy(source, destination, 32768); },
         removeCopy},
        {"GNU ddrescue",
         [&] {
             return RunChild({"ddrescue", "-q", source, destination, mapfile}).exitStatus == 0;
         },
         [&] {
             removeCopy();
             RemoveFile(mapfile);
         }},
    };
    Measure(methods, rounds);

    std::printf("1. Healthy 1 GiB file in the page cache, sizes 32768 8192 2048 512 "
                "(best of %d rounds)\n",
                rounds);
    for (const Method& method : methods) {
        if (method.ok)
            std::printf("   %-28s %7.3f s wall  %7.3f s cpu\n", method.name,
                        method.best.wallSeconds, method.best.cpuSeconds);
        else
            std::printf("   %-28s failed (is it installed?)\n", method.name);
    }
    PrintRatio("engine / plain loop:", methods[0], methods[2], "target <= 1.05");
    PrintRatio("engine / ddrescue:", methods[0], methods[3], "aim <= 1.0");
    PrintRatio("map on / map off:", methods[1], methods[0], "target <= 1.01");
    return methods[0].ok && methods[1].ok && methods[2].ok;
}

bool BenchFinestPass(const std::string& directory, const std::string& fastDirectory, int rounds) {
    const BenchDirectory dir(fastDirectory);
    const std::string source = dir.File("healthy-64MiB");
    const std::string destination = dir.File("copy");
    constexpr std::int64_t Length = 64 * MiB;
    constexpr double Blocks = static_cast<double>(Length / 512);
    if (dir.Path().empty() || !WriteTestFile(source, Length)) {
        std::printf("2. could not write a 64 MiB file under %s\n", fastDirectory.c_str());
        return false;
    }
    auto removeCopy = [&] {
        RemoveFile(destination);
    };
    std::vector<Method> methods = {
        {"engine (RunJob, size 512)", [&] { return NullHostCopy(source, destination, {512}); },
         removeCopy},
        {"plain direct 512 B loop", [&] { return PlainDirectCopy(source, destination, 512); },
         removeCopy},
    };
    Measure(methods, rounds);

    std::printf("\n2. 64 MiB file, one size of 512 bytes, on %s (best of %d rounds)\n",
                fastDirectory.c_str(), rounds);
    for (const Method& method : methods) {
        if (method.ok)
            std::printf("   %-28s %7.0f ns/block wall  %7.0f ns/block cpu\n", method.name,
                        method.best.wallSeconds / Blocks * 1e9,
                        method.best.cpuSeconds / Blocks * 1e9);
        else
            std::printf("   %-28s failed\n", method.name);
    }
    const bool ok = methods[0].ok && methods[1].ok;
    if (ok) {
        const double wall = (methods[0].best.wallSeconds - methods[1].best.wallSeconds) / Blocks;
        const double cpu = (methods[0].best.cpuSeconds - methods[1].best.cpuSeconds) / Blocks;
        std::printf("   %-28s %+.3f us wall, %+.3f us cpu   (target <= 0.5 us)\n",
                    "engine adds per block:", wall * 1e6, cpu * 1e6);
    }

    // For scale: one direct 512-byte read on the disk itself.
    const BenchDirectory disk(directory);
    const std::string sample = disk.File("sample-8MiB");
    constexpr std::int64_t SampleLength = 8 * MiB;
    if (!disk.Path().empty() && WriteTestFile(sample, SampleLength)) {
        const Stopwatch watch;
        if (PlainDirectCopy(sample, disk.File("copy"), 512))
            std::printf("   for scale, a direct 512 B read and write on %s: %.0f ns/block\n",
                        directory.c_str(),
                        watch.Elapsed().wallSeconds / static_cast<double>(SampleLength / 512) *
                            1e9);
    }
    return ok;
}
