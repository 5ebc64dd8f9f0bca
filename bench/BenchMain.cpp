// Tellbrook's benchmark: the engine measured side by side with plain copies and with GNU
// ddrescue, on healthy files and (apart, it takes minutes) on damaged ones, and a runner that
// times one copy by the terminal program's own code.
//
//   tellbrook_bench [--dir DIR] [--fast-dir DIR] [--rounds N]
//   tellbrook_bench damaged [--dir DIR] [--fast-dir DIR] [--rounds N]
//   tellbrook_bench files-first [--dir DIR] [--fast-dir DIR]   (the last part of damaged)
//   tellbrook_bench outages [--dir DIR] [--fast-dir DIR]   (the drive that drops out, of damaged)
//   tellbrook_bench files-out [--dir DIR] [--fast-dir DIR] [--rounds N]   (as root)
//   tellbrook_bench uncached [--dir DIR] [--fast-dir DIR] [--rounds N]  (figure 5 alone)
//   tellbrook_bench run SOURCE DESTINATION [tellbrook-cli options]
//   tellbrook_bench divide PATH SIZE          (one measurement of figure 3, run as a child)

#include "bench/CopyBench.h"
#include "bench/DamagedBench.h"
#include "bench/FilesFirstBench.h"
#include "bench/FilesOutBench.h"
#include "bench/MachineInfo.h"
#include "bench/MemoryBench.h"
#include "bench/OutageBench.h"
#include "bench/Stopwatch.h"
#include "bench/TerminalBench.h"
#include "bench/TimeLeftBench.h"
#include "bench/UncachedBench.h"
#include "cli/TerminalProgram.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::optional<std::int64_t> ParseNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string SelfPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : path.string();
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--dir DIR] [--fast-dir DIR] [--rounds N]\n"
                 "       %s damaged [--dir DIR] [--fast-dir DIR] [--rounds N]\n"
                 "       %s files-first [--dir DIR] [--fast-dir DIR]\n"
                 "       %s outages [--dir DIR] [--fast-dir DIR]\n"
                 "       %s time-left [--dir DIR] [--fast-dir DIR]\n"
                 "       %s files-out [--dir DIR] [--fast-dir DIR] [--rounds N]\n"
                 "       %s uncached [--dir DIR] [--fast-dir DIR] [--rounds N]\n"
                 "       %s run SOURCE DESTINATION [tellbrook-cli options]\n",
                 program, program, program, program, program, program, program, program);
    return 2;
}

// The terminal program in this process, with the built-in English texts, timed.
int Run(const std::vector<std::string>& arguments) {
    const Stopwatch watch;
    const int status = RunTerminalProgram(arguments, "");
    const Cost cost = watch.Elapsed();
    std::fprintf(stderr, "%.3f s wall, %.3f s cpu\n", cost.wallSeconds, cost.cpuSeconds);
    return status;
}

struct Options {
    std::string directory = std::filesystem::temp_directory_path().string();
    std::string fastDirectory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : directory;
    int rounds = 3;
};

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const std::string& value = arguments[i + 1];
        if (arguments[i] == "--dir") {
            options.directory = value;
        } else if (arguments[i] == "--fast-dir") {
            options.fastDirectory = value;
        } else if (arguments[i] == "--rounds" && ParseNumber(value) && *ParseNumber(value) > 0 &&
                   *ParseNumber(value) < 100) {
            options.rounds = static_cast<int>(*ParseNumber(value));
        } else {
            return std::nullopt;
        }
    }
    return options;
}

int Benchmark(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    bool ok = BenchHealthyCopy(options.directory, options.rounds);
    std::fflush(stdout);
    ok = BenchFinestPass(options.directory, options.fastDirectory, options.rounds) && ok;
    std::fflush(stdout);
    ok = BenchHugeSource(options.directory, SelfPath()) && ok;
    std::fflush(stdout);
    ok = BenchTerminalProgram(options.directory, options.fastDirectory, options.rounds) && ok;
    std::fflush(stdout);
    ok = BenchUncachedSources(options.directory, options.fastDirectory, options.rounds) && ok;
    return ok ? 0 : 1;
}

int Uncached(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    return BenchUncachedSources(options.directory, options.fastDirectory, options.rounds) ? 0 : 1;
}

// Apart from the other figures: on damaged media the failing reads take their time.
int DamagedMedia(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    bool ok = BenchDamagedMedia(options.directory, options.fastDirectory, options.rounds);
    std::fflush(stdout);
    ok = BenchFilesFirst(options.directory, options.fastDirectory) && ok;
    return ok ? 0 : 1;
}

int FilesFirst(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    return BenchFilesFirst(options.directory, options.fastDirectory) ? 0 : 1;
}

int Outages(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    return BenchOutages(1, options.directory, options.fastDirectory) ? 0 : 1;
}

int TimeLeftEstimates(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    return BenchTimeLeft(options.directory, options.fastDirectory) ? 0 : 1;
}

int FilesOut(const Options& options) {
    PrintMachine(options.directory, options.fastDirectory);
    std::fflush(stdout);
    return BenchFilesOut(options.directory, options.fastDirectory, options.rounds) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "run")
        return Run({arguments.begin() + 1, arguments.end()});
    if (!arguments.empty() && arguments[0] == "divide") {
        const auto size = arguments.size() == 3 ? ParseNumber(arguments[2]) : std::nullopt;
        return size ? DivideInChild(arguments[1], *size) : Usage(argv[0]);
    }
    const std::string part = arguments.empty() ? "" : arguments[0];
    const bool named = part == "damaged" || part == "files-first" || part == "files-out" ||
                       part == "uncached" || part == "outages" || part == "time-left";
    const auto options = ParseOptions({arguments.begin() + (named ? 1 : 0), arguments.end()});
    if (!options)
        return Usage(argv[0]);
    if (part == "damaged")
        return DamagedMedia(*options);
    if (part == "files-out")
        return FilesOut(*options);
    if (part == "uncached")
        return Uncached(*options);
    if (part == "outages")
        return Outages(*options);
    if (part == "time-left")
        return TimeLeftEstimates(*options);
    return part == "files-first" ? FilesFirst(*options) : Benchmark(*options);
}
