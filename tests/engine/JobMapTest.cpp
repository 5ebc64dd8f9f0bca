// The map of a running job: how each block is marked, and when the map is saved between the
// job's save points, told through the host when it cannot be.

#include "engine/JobMap.h"

#include "rescuemap/MapFile.h"
#include "tests/engine/RecordingHost.h"
#include "tests/rescuemap/DescribeMap.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Drives a JobMap through the calls a job makes (pass start, blocks, then a pass end or an
// explicit save) and reads the file back from disk to see what was written. The saver's lambdas
// read the clock and the flush result from fixture fields at each call, so a test changes them
// between steps and no real time has to pass.
class JobMapTest : public testing::Test {
protected:
    TempDir dir;
    // Must stay declared before map, whose initializer reads it.
    std::string path = dir.Path("image.map");
    std::chrono::steady_clock::time_point now{};
    bool flushWorks = true;
    RecordingHost host;
    // A source of 4,096 bytes and a plan whose last size is 512.
    JobMap map{RescueMap(4096), 512,
               MapSaver(
                   Held(path), {}, "/dev/sr0", [this] { return flushWorks ? 0 : EIO; },
                   [this] { return now; })};

    static ReservedFile Held(const std::string& path) {
        ReservedFile file(path);
        file.Take(MapSaver::LeastRoom);
        return file;
    }

    std::string Saved() {
        const MapFileRead read = ReadMapFile(path, 4096);
        return read.map ? DescribeMap(*read.map) : "no map";
    }
};

TEST_F(JobMapTest, MarksEachBlockByHowItEndedAndSavesWhenAnIntervalHasPassed) {
    map.PassStarting(1, 2048, MapPhase::Copying);
    map.BlockProcessed({0, 2048}, true, host);
    // 2,048 is above the last size of 512, so this failure is marked * and not -.
    map.BlockProcessed({2048, 2048}, false, host);
    EXPECT_EQ(Saved(), "no map") << "not before the interval";

    now += MapSaver::DefaultInterval;
    map.PassStarting(2, 512, MapPhase::Copying);
    // 2048 to 2560 now fails at the last size and turns to -, while 2560 to 4096 keeps its * from
    // pass 1.
    map.BlockProcessed({2048, 512}, false, host);
    EXPECT_EQ(Saved(), "0:+2048 2048:-512 2560:*1536");
    EXPECT_EQ(ReadMapFile(path, 4096).map->Progress(), (MapProgress{2560, MapPhase::Copying, 2}));

    map.BlockProcessed({2560, 1536}, true, host);
    // The clock has stood still since the last save, so the pass end writes without waiting for an
    // interval.
    map.PassEnded(true, host);
    EXPECT_EQ(Saved(), "0:+2048 2048:-512 2560:+1536");
    EXPECT_EQ(ReadMapFile(path, 4096).map->Progress().phase, MapPhase::Finished);
    EXPECT_EQ(host.log, std::vector<std::string>{});
}

TEST_F(JobMapTest, AFailedSaveIsToldOnceAndTriedAgainAtTheNextSave) {
    map.PassStarting(1, 1024, MapPhase::Copying);
    flushWorks = false;
    now += MapSaver::DefaultInterval;
    map.BlockProcessed({0, 1024}, true, host);
    now += MapSaver::DefaultInterval;
    map.BlockProcessed({1024, 1024}, true, host);
    map.SaveIfChanged(host);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"113|||", "267|" + path + "|Input/output error"}));
    EXPECT_EQ(Saved(), "no map");

    flushWorks = true;
    // No block was marked since the failures: a failed save leaves its changes pending.
    map.SaveIfChanged(host);
    EXPECT_EQ(Saved(), "0:+2048 2048:?2048");
    // With the file gone, a needless save would show as a new map.
    std::filesystem::remove(path);
    map.SaveIfChanged(host);
    EXPECT_EQ(Saved(), "no map") << "nothing changed since the last save";
}

} // namespace
