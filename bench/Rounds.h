#pragma once

#include "bench/Stopwatch.h"
#include "engine/JobSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

constexpr std::int64_t MiB = 1024 * 1024;
inline const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};

// The sizes as tellbrook-cli's --sizes takes them.
std::string SizesArgument(const std::vector<std::int32_t>& sizes);

// One way of copying, measured over several rounds; the best round counts, as the one least
// disturbed by whatever else the machine was doing.
struct Method {
    const char* name;
    std::function<bool()> copy;
    std::function<void()> cleanUp; // before each round, not measured
    Cost best{1e300, 1e300};
    bool ok = true;
};

// Runs every method once a round, a different one first each round, so that none always
// meets a cold machine; cleans up after the last round.
void Measure(std::vector<Method>& methods, int rounds);

// A copy job run one way; true when every block was copied.
using JobCopy = std::function<bool(const std::string& source, const std::string& destination,
                                   const std::vector<std::int32_t>& sizes)>;

// The engine's copy with a host that shows nothing; without a map unless settings ask.
bool NullHostCopy(const std::string& source, const std::string& destination,
                  const std::vector<std::int32_t>& sizes,
                  const JobSettings& settings = {.emptyDestination = true});

// The same job through a front end (named name) and through a host that does nothing,
// measured side by side; the front end's result first. beforeRound, when given, runs before
// each copy, unmeasured.
std::pair<Method, Method> MeasureAgainstNothing(const char* name, const JobCopy& frontEnd,
                                                const std::string& source,
                                                const std::string& destination,
                                                const std::vector<std::int32_t>& sizes, int rounds,
                                                const std::function<void()>& beforeRound = {});
