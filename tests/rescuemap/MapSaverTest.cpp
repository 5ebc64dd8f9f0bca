#include "rescuemap/MapSaver.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class MapSaverTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.Path("image.map");
    std::chrono::steady_clock::time_point now{};
    bool flushWorks = true;
    std::vector<std::string> events;
    RescueMap map{100};
    MapSaver saver{path, "/dev/sr0",
                   [this] {
                       // The map must not be replaced before the destination is flushed.
                       events.push_back(std::filesystem::exists(path) ? "flush after a save"
                                                                      : "flush");
                       return flushWorks;
                   },
                   [this] {
                       return now;
                   }};
};

TEST_F(MapSaverTest, SavesBetweenSavePointsAtMostOncePerInterval) {
    map.Mark(0, 10, MapStatus::Copied);
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::NotDue);
    now += 29s;
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::NotDue);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    now += 1s;
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::Saved);
    EXPECT_EQ(events, std::vector<std::string>{"flush"});
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 10);

    now += 10s;
    map.Mark(10, 10, MapStatus::Copied);
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::NotDue);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Saved); // a save point does not wait
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 20);
    now += 29s;
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::NotDue);
}

TEST_F(MapSaverTest, AFailedFlushLeavesTheOldMap) {
    ASSERT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    map.Mark(0, 100, MapStatus::Copied);
    flushWorks = false;
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 0);
}

TEST_F(MapSaverTest, AFailureIsToldOnceUntilASaveWorksAgain) {
    std::filesystem::create_directory(path); // a folder where the map should go
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::NotDue); // not retried after every block
    now += 30s;
    EXPECT_EQ(saver.SaveIfDue(map), MapSaveOutcome::FailedAgain);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::FailedAgain);
    std::filesystem::remove(path);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
}

} // namespace
