#include "bench/Rounds.h"

#include "bench/BenchFiles.h"
#include "bench/NullHost.h"
#include "engine/CopyJob.h"

#include <algorithm>

void Measure(std::vector<Method>& methods, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < methods.size(); ++k) {
            Method& method = methods[(k + static_cast<std::size_t>(round)) % methods.size()];
            if (!method.ok)
                continue;
            method.cleanUp();
            const Stopwatch watch;
            method.ok = method.copy();
            const Cost cost = watch.Elapsed();
            method.best.wallSeconds = std::min(method.best.wallSeconds, cost.wallSeconds);
            method.best.cpuSeconds = std::min(method.best.cpuSeconds, cost.cpuSeconds);
        }
    }
    for (Method& method : methods)
        method.cleanUp();
}

bool NullHostCopy(const std::string& source, const std::string& destination,
                  const std::vector<std::int32_t>& sizes, const JobSettings& settings) {
    NullHost host;
    CopyJob job(host);
    job.RunJob(source, destination, sizes, settings);
    return host.Succeeded();
}

std::pair<Method, Method> MeasureAgainstNothing(const char* name, const JobCopy& frontEnd,
                                                const std::string& source,
                                                const std::string& destination,
                                                const std::vector<std::int32_t>& sizes, int rounds,
                                                const std::function<void()>& beforeRound) {
    const auto removeCopy = [&] {
        RemoveFile(destination);
        if (beforeRound)
            beforeRound();
    };
    std::vector<Method> methods = {
        {name, [&] { return frontEnd(source, destination, sizes); }, removeCopy},
        {"host that does nothing", [&] { return NullHostCopy(source, destination, sizes); },
         removeCopy},
    };
    Measure(methods, rounds);
    return {methods[0], methods[1]};
}

std::string SizesArgument(const std::vector<std::int32_t>& sizes) {
    std::string text;
    for (const std::int32_t size : sizes) {
        if (!text.empty())
            text += ',';
        text += std::to_string(size);
    }
    return text;
}
