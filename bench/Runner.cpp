/*
 * Runs one copy job against a console host and turns the state the host ends in into an exit code.
 */
#include "bench/Runner.h"

#include "bench/ConsoleHost.h"
#include "bench/Stopwatch.h"
#include "engine/CopyJob.h"
#include "lang/mdlLang.h"

int RunJobOnConsole(const std::string& source, const std::string& destination,
                    const std::vector<std::int32_t>& sizes) {
    Language().LoadLanguage(0);
    ConsoleHost host(stdout);
    CopyJob job(host);
    const Stopwatch watch;
    job.RunJob(source, destination, sizes, true, false);
    const Cost cost = watch.Elapsed();
    std::fflush(stdout);
    std::fprintf(stderr, "%.3f s wall, %.3f s cpu\n", cost.wallSeconds, cost.cpuSeconds);
    // Asked before success, so a job that never finished gives 2 whatever Succeeded() says.
    if (!host.Finished())
        return 2;
    return host.Succeeded() ? 0 : 1;
}
