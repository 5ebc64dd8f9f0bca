#include "bench/TerminalBench.h"

#include "bench/BenchFiles.h"
#include "bench/Rounds.h"
#include "cli/TerminalProgram.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// For as long as it lives, standard error is a pseudo-terminal, as on a user's screen, so
// that the terminal program draws its progress line; a thread reads what it draws, as a
// terminal would. Standard output, the log lines, goes nowhere.
class TerminalStandIn {
public:
    TerminalStandIn() {
        std::fflush(stdout); // what was printed before goes out first, not to /dev/null
        int terminal = -1;
        if (::openpty(&m_screen, &terminal, nullptr, nullptr, nullptr) != 0)
            return;
        m_savedOutput = ::dup(STDOUT_FILENO);
        m_savedErrors = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        ::close(nowhere);
        ::close(terminal);
        m_reader = std::thread([screen = m_screen] {
            char shown[4096];
            // Ends with EIO once the last descriptor of the terminal side is closed.
            while (::read(screen, shown, sizeof shown) > 0 || errno == EINTR) {
            }
        });
    }
    ~TerminalStandIn() {
        if (m_screen < 0)
            return;
        ::dup2(m_savedOutput, STDOUT_FILENO);
        ::dup2(m_savedErrors, STDERR_FILENO);
        ::close(m_savedOutput);
        ::close(m_savedErrors);
        m_reader.join();
        ::close(m_screen);
    }
    TerminalStandIn(const TerminalStandIn&) = delete;
    TerminalStandIn& operator=(const TerminalStandIn&) = delete;

    bool Ready() const { return m_screen >= 0; }

private:
    int m_screen = -1;
    int m_savedOutput = -1;
    int m_savedErrors = -1;
    std::thread m_reader;
};

bool TerminalProgramCopy(const std::string& source, const std::string& destination,
                         const std::vector<std::int32_t>& sizes) {
    const TerminalStandIn terminal;
    return terminal.Ready() && RunTerminalProgram({"--yes", "--no-map", "--sizes",
                                                   SizesArgument(sizes), source, destination},
                                                  "") == 0;
}

void PrintMethod(const Method& method, double scale, int decimals, const char* unit) {
    std::printf("   %-24s %9.*f %s wall  %9.*f %s cpu%s\n", method.name, decimals,
                method.best.wallSeconds * scale, unit, decimals, method.best.cpuSeconds * scale,
                unit, method.ok ? "" : "  (failed)");
}

} // namespace

bool BenchTerminalProgram(const std::string& directory, const std::string& fastDirectory,
                          int rounds) {
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string healthy = dir.File("healthy-1GiB");
    const std::string small = fastDir.File("healthy-64MiB");
    constexpr std::int64_t SmallLength = 64 * MiB;
    constexpr double Blocks = static_cast<double>(SmallLength / 512);
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(healthy, 1024 * MiB) ||
        !WriteTestFile(small, SmallLength)) {
        std::printf("4. could not write the test files\n");
        return false;
    }
    WarmPageCache(healthy);
    const auto [cli, null] = MeasureAgainstNothing("tellbrook-cli", TerminalProgramCopy, healthy,
                                                   dir.File("copy"), DefaultSizes, rounds);
    std::printf("\n4. The terminal program, progress line on a pseudo-terminal (best of %d "
                "rounds)\n   healthy 1 GiB file in the page cache, sizes 32768 8192 2048 512\n",
                rounds);
    PrintMethod(cli, 1.0, 3, "s");
    PrintMethod(null, 1.0, 3, "s");
    // A drive is never in the page cache: each read waits for the disk, and the program looks
    // at the read under way from a thread of its own to tell of a long one. The copy goes to
    // the fast folder, so that the disk's time is the reads' alone.
    const auto [cliCold, nullCold] =
        MeasureAgainstNothing("tellbrook-cli", TerminalProgramCopy, healthy, fastDir.File("copy"),
                              DefaultSizes, rounds, [&healthy] { DropFromPageCache(healthy); });
    std::printf("   the same file dropped from the page cache before each copy, copied to %s\n",
                fastDirectory.c_str());
    PrintMethod(cliCold, 1.0, 3, "s");
    PrintMethod(nullCold, 1.0, 3, "s");
    const auto [cliFine, nullFine] = MeasureAgainstNothing(
        "tellbrook-cli", TerminalProgramCopy, small, fastDir.File("copy"), {512}, rounds);
    std::printf("   64 MiB file, one size of 512 bytes, on %s\n", fastDirectory.c_str());
    PrintMethod(cliFine, 1e9 / Blocks, 0, "ns/block");
    PrintMethod(nullFine, 1e9 / Blocks, 0, "ns/block");
    if (!cli.ok || !null.ok || !cliCold.ok || !nullCold.ok || !cliFine.ok || !nullFine.ok)
        return false;
    std::printf("   %-24s %9.3f wall     %9.3f cpu        (target <= 1.05)\n",
                "tellbrook-cli / nothing:", cli.best.wallSeconds / null.best.wallSeconds,
                cli.best.cpuSeconds / null.best.cpuSeconds);
    std::printf("   %-24s %9.3f wall     %9.3f cpu        (target <= 1.05)\n",
                "same, not in the cache:", cliCold.best.wallSeconds / nullCold.best.wallSeconds,
                cliCold.best.cpuSeconds / nullCold.best.cpuSeconds);
    std::printf("   %-24s %+9.3f us wall  %+9.3f us cpu     (target <= 0.5 us)\n",
                "tellbrook-cli adds:",
                (cliFine.best.wallSeconds - nullFine.best.wallSeconds) / Blocks * 1e6,
                (cliFine.best.cpuSeconds - nullFine.best.cpuSeconds) / Blocks * 1e6);
    return true;
}
