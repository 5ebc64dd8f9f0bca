// Tellbrook's benchmark: the engine measured side by side with plain copies and with GNU
// ddrescue, and a runner that times one copy by the terminal program's own code.
//
//   tellbrook_bench [--dir DIR] [--fast-dir DIR] [--rounds N]
//   tellbrook_bench run SOURCE DESTINATION [tellbrook-cli options]
//   tellbrook_bench divide PATH SIZE          (one measurement of figure 3, run as a child)

#include "bench/CopyBench.h"
#include "bench/MachineInfo.h"
#include "bench/MemoryBench.h"
#include "bench/Stopwatch.h"
#include "bench/TerminalBench.h"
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
                 "       %s run SOURCE DESTINATION [tellbrook-cli options]\n",
                 program, program);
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

int Benchmark(const std::vector<std::string>& arguments, const char* program) {
    std::string directory = std::filesystem::temp_directory_path().string();
    std::string fastDirectory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : directory;
    int rounds = 3;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return Usage(program);
        const std::string& value = arguments[i + 1];
        if (arguments[i] == "--dir") {
            directory = value;
        } else if (arguments[i] == "--fast-dir") {
            fastDirectory = value;
        } else if (arguments[i] == "--rounds" && ParseNumber(value) && *ParseNumber(value) > 0 &&
                   *ParseNumber(value) < 100) {
            rounds = static_cast<int>(*ParseNumber(value));
        } else {
            return Usage(program);
        }
    }
    PrintMachine(directory, fastDirectory);
    std::fflush(stdout);
    bool ok = BenchHealthyCopy(directory, rounds);
    std::fflush(stdout);
    ok = BenchFinestPass(directory, fastDirectory, rounds) && ok;
    std::fflush(stdout);
    ok = BenchHugeSource(directory, SelfPath()) && ok;
    std::fflush(stdout);
    ok = BenchTerminalProgram(directory, fastDirectory, rounds) && ok;
    return ok ? 0 : 1;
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
    return Benchmark(arguments, argv[0]);
}
