/*
 * Judges the time-left estimates of a copy job by the time it really took, on disks that fail in
 * set patterns. For each pattern a job runs with a host that stamps its estimates with the seconds
 * since the start. They can be judged only after the job, once its end time is known: at three
 * checkpoints and over the middle stretch of the job. Each measured pattern gives one row of a
 * Markdown table, printed piece by piece below the header.
 */
#include "bench/TimeLeftBench.h"

#include "bench/BenchFiles.h"
#include "bench/DamagePatterns.h"
#include "bench/FaultyDiskRescue.h"
#include "bench/NullHost.h"
#include "bench/Rounds.h"
#include "engine/CopyJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double Tolerance = 0.3;
// Holds in both directions: an estimate three times too long and one three times too short are
// equally bad.
constexpr double WorstRatio = 3.0;
constexpr double Checkpoints[] = {0.1, 0.5, 0.9};

struct Estimate {
    double at;                    // seconds into the job
    std::optional<TimeLeft> told; // the estimate the job told then
};

// Records every estimate the job tells, with when it told it.
class EstimateHost final : public NullHost {
public:
    explicit EstimateHost(Clock::time_point start) : m_start(start) {}

    void FiguresChanged(const JobFigures& figures) override {
        // The figures of a finished job are left out, as no time is left to estimate then.
        if (!figures.finished)
            estimates.push_back({Seconds(), figures.timeLeft});
    }
    void JobFinished(bool succeeded) override {
        // Taken before the base class does its own work, so that work is not counted as job time.
        endedAt = Seconds();
        NullHost::JobFinished(succeeded);
    }
    void ShowError(const JobError&) override { failed = true; }

    // In the order told, with times from a steady clock, so at never falls; EstimateAt relies on
    // that.
    std::vector<Estimate> estimates;
    double endedAt = 0;
    bool failed = false;

private:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    Clock::time_point m_start;
};

double Middle(const TimeLeft& left) {
    return (left.fewestSeconds + left.mostSeconds) / 2;
}

// How far off the estimate was: above 1 when it said more than the job then took.
double Ratio(const Estimate& estimate, double endedAt) {
    // Both sides are held to at least 1 ms, so an estimate told at the very end neither divides by
    // zero nor gives a ratio of zero, which the caller inverts. The estimate must hold a value.
    const double actual = std::max(endedAt - estimate.at, 1e-3);
    return std::max(Middle(*estimate.told), 1e-3) / actual;
}

// The last estimate told at or before share of the job's time.
const Estimate* EstimateAt(const std::vector<Estimate>& estimates, double at) {
    const Estimate* found = nullptr;
    for (const Estimate& estimate : estimates) {
        if (estimate.at > at)
            break;
        found = &estimate;
    }
    // Null when the first estimate came after at; otherwise it points into the caller's vector.
    return found;
}

bool BenchPattern(const DamagePattern& pattern, const std::string& directory,
                  const std::string& fastDirectory) {
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string backing = WriteBackingFile(dir, fastDir, fastDirectory, pattern);
    if (backing.empty())
        return false;
    // Filled inside the callback, so that its clock starts with the job and not with the setting
    // up of the disk, but declared out here, so that the estimates outlive the callback.
    std::optional<EstimateHost> host;
    const Rescue rescue =
        RunOnFaultyDisk("skip", backing, pattern, [&](const std::string& source) -> std::string {
            host.emplace(Clock::now());
            CopyJob job(*host);
            job.RunJob(source, dir.File("copy"), DefaultSizes,
                       {.emptyDestination = true, .rescueMap = false, .skipDamaged = true});
            return host->failed ? "the job showed an error" : "";
        });
    if (!rescue.Ok()) {
        std::printf("| %s | %s |\n", pattern.name.c_str(), rescue.problem.c_str());
        return false;
    }
    const double endedAt = host->endedAt;
    std::printf("| %s | %.1f s |", pattern.description.c_str(), endedAt);
    bool met = true;
    for (const double share : Checkpoints) {
        const Estimate* estimate = EstimateAt(host->estimates, share * endedAt);
        // Having no estimate by a checkpoint counts as a miss, not as a gap to skip.
        if (estimate == nullptr || !estimate->told) {
            std::printf(" unknown |");
            met = false;
            continue;
        }
        // With a job of 20 s and an estimate of 10 to 14 s told at 10 s, the middle is 12 s
        // against 10 s left: ratio 1.2, shown as +20% and within the tolerance.
        const double ratio = Ratio(*estimate, endedAt);
        met = met && std::abs(ratio - 1) <= Tolerance;
        std::printf(" %.1f–%.1f s / %.1f s (%+.0f%%) |", estimate->told->fewestSeconds,
                    estimate->told->mostSeconds, endedAt - estimate->at, (ratio - 1) * 100);
    }
    double worst = 1;
    double firstKnown = -1;
    for (const Estimate& estimate : host->estimates) {
        if (!estimate.told)
            continue;
        if (firstKnown < 0)
            firstKnown = estimate.at;
        // Comes after firstKnown is set, so the first estimate is reported even when it falls in
        // the opening 5%.
        if (estimate.at < 0.05 * endedAt || estimate.at > 0.95 * endedAt)
            continue;
        const double ratio = Ratio(estimate, endedAt);
        // The inverse makes short estimates count like long ones: a ratio of 0.25 gives 4, which
        // is over the limit.
        worst = std::max({worst, ratio, 1 / ratio});
    }
    met = met && worst <= WorstRatio;
    std::printf(" %.2f× | %.2f s | %s |\n", worst, firstKnown, met ? "met" : "NOT met");
    return met;
}

} // namespace

bool BenchTimeLeft(const std::string& directory, const std::string& fastDirectory) {
    std::printf("\nTime left: each source served by the faulty FUSE disk (direct mode), %lld ms "
                "per failing read,\nrescued with skipping by the job's own code, sizes %s, no "
                "map; the estimate told at 10%%, 50%% and 90%% of the job's time\nagainst the "
                "time it then took (the middle of the range, its error in %%), the worst "
                "ratio from 5%% to 95%%,\nand when the first estimate came.\n\n",
                static_cast<long long>(FailDelay.count()), SizesArgument(DefaultSizes).c_str());
    std::printf(
        "| damage | job | at 10%% | at 50%% | at 90%% | worst | first told | ±30%%, ≤ 3× |\n"
        "|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (const DamagePattern& pattern : {LongStretch(), ScatteredSectors(), ManyStretches(),
                                         WornStretchWithIslands(), SlowZone()}) {
        // The call stands before ok, so the remaining patterns still run after one has missed.
        ok = BenchPattern(pattern, directory, fastDirectory) && ok;
        std::fflush(stdout);
    }
    return ok;
}
