// Reads in flight on a source whose block layer merges neighbouring requests, so that a bad
// sector fails every read merged after it as well: the job still fails exactly the blocks it
// fails one read at a time, and a stop among the reads in flight leaves a map of what the
// destination holds.

#include "engine/CopyJob.h"
#include "rescuemap/MapFile.h"
#include "tests/engine/MapChecks.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Bad = std::vector<FaultyFileSystem::Range>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};
constexpr std::int64_t Length = 300000;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 251);
    return bytes;
}

struct Copied {
    std::vector<std::string> log;
    std::vector<char> destination;
    int failedReads;
};

class InFlightReadTest : public testing::Test {
protected:
    void SetUp() override { WriteBytes(source, Pattern(Length)); }

    // prepare: what the user will do, set up on the host before the job starts.
    Copied Copy(const Bad& bad, bool merging, const JobSettings& settings,
                const std::function<void(RecordingHost&)>& prepare = {}) {
        FaultyFileSystem files;
        files.badRanges = bad;
        files.mergingReadQueue = merging;
        RecordingHost host;
        CopyJob job(host, files);
        host.job = &job;
        if (prepare)
            prepare(host);
        job.RunJob(source, destination, DefaultSizes, settings);
        return {host.log, ReadBytes(destination), files.failedReads};
    }

    TempDir dir;
    std::string source = dir.Path("source");
    std::string destination = dir.Path("destination");
};

TEST_F(InFlightReadTest, MergedFailuresAreReadAgainAloneAndTheJobEndsAsOneReadAtATime) {
    const struct {
        const char* name;
        Bad bad;
    } cases[] = {
        {"OneBadSector", {{39936, 512}}},
        {"BlocksInARowFail", {{70000, 130000}}},
        {"TwoBlocksApart", {{32768, 1}, {98304, 1}}},
        {"FirstAndLastBlocks", {{0, 1}, {Length - 1, 1}}},
        {"Scattered", {{512, 1}, {40959, 2}, {131072, 4096}, {199999, 1}}},
    };
    for (const auto& c : cases) {
        for (const bool skip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (skip ? " skipping" : " plain"));
            const JobSettings settings{.emptyDestination = true, .skipDamaged = skip};
            const Copied alone = Copy(c.bad, false, settings);
            const Copied inFlight = Copy(c.bad, true, settings);
            EXPECT_EQ(inFlight.log, alone.log);
            EXPECT_TRUE(inFlight.destination == alone.destination);
            // Every failure beyond those of one read at a time is one of a merged read, which
            // is read again alone.
            EXPECT_GE(inFlight.failedReads, alone.failedReads);
        }
    }
}

// Stopped at blocks where reads are in flight behind the one under way, before and after a
// failure among them: the map claims only what reached the destination.
TEST_F(InFlightReadTest, AStopAmongReadsInFlightLeavesAMapOfWhatTheDestinationHolds) {
    const Bad bad = {{70000, 1000}, {200704, 512}};
    const struct {
        int pass;
        std::int64_t block;
        bool closeBox;
    } stops[] = {{1, 2, false}, {1, 3, true}, {1, 6, false}, {2, 2, false}};
    for (const auto& stop : stops) {
        SCOPED_TRACE("pass " + std::to_string(stop.pass) + " block " + std::to_string(stop.block));
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map");
        const Copied stopped = Copy(
            bad, true, {.emptyDestination = true, .rescueMap = true},
            [&](RecordingHost& host) { host.StopAfter(stop.pass, stop.block, stop.closeBox); });

        const MapFileRead map = ReadMapFile(destination + ".map", Length);
        ASSERT_EQ(map.state, MapFileState::Read);
        const std::vector<ByteRange> copied = CopiedRanges(*map.map);
        EXPECT_FALSE(copied.empty());
        EXPECT_EQ(CopiedButNotHeld(copied, Pattern(Length), stopped.destination),
                  std::vector<std::int64_t>{});
        // Nothing read ahead of the stop reached the destination.
        EXPECT_EQ(std::filesystem::file_size(destination),
                  static_cast<std::uintmax_t>(copied.back().End()));
    }
}

} // namespace
