/*
 * Checks when a MapSaver wants to save, what a save reports and where the map ends up. The fixture
 * builds the saver from a claimed file, a fallback path, a flush callback and a clock, and holds
 * the state behind both callbacks. Due tells whether a save is wanted now, while Save works
 * whether or not it is due. A save flushes the destination before it replaces the map, so the map
 * on disk does not run ahead of the data.
 */
#include "rescuemap/MapSaver.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class MapSaverTest : public testing::Test {
protected:
    // The callbacks capture the fixture, so changes a test makes to now or flushError reach a
    // saver that already exists. path is read here, so a test that wants another one must set it
    // before the call.
    MapSaver Saver(const std::string& fallback = {}) {
        ReservedFile file(path);
        EXPECT_EQ(file.Take(MapSaver::LeastRoom), ReservedFile::Claim::Held);
        return MapSaver(
            std::move(file), fallback, "/dev/sr0",
            [this] {
                // The map must not be replaced before the destination is flushed.
                events.push_back(std::filesystem::exists(path) ? "flush after a save" : "flush");
                return flushError;
            },
            [this] { return now; });
    }

    TempDir dir;
    std::string path = dir.Path("image.map");
    // Moved by hand, so the tests wait for no real time.
    std::chrono::steady_clock::time_point now{};
    int flushError = 0;
    std::vector<std::string> events;
    RescueMap map{100};
};

TEST_F(MapSaverTest, SavesBetweenSavePointsAtMostOncePerInterval) {
    MapSaver saver = Saver();
    map.Mark(0, 10, MapStatus::Copied);
    EXPECT_FALSE(saver.Due(map));
    now += 29s;
    EXPECT_FALSE(saver.Due(map));
    now += 1s;
    ASSERT_TRUE(saver.Due(map));
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    // One flush, made while no map stood at the path yet.
    EXPECT_EQ(events, std::vector<std::string>{"flush"});
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 10);

    now += 10s;
    map.Mark(10, 10, MapStatus::Copied);
    EXPECT_FALSE(saver.Due(map));
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Saved); // a save point does not wait
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 20);
    now += 29s;
    // Counted from the save at 30 s this would be 39 s; the save at 40 s began a new interval, of
    // which 29 s have passed.
    EXPECT_FALSE(saver.Due(map));
}

TEST_F(MapSaverTest, AFailedFlushLeavesTheOldMap) {
    MapSaver saver = Saver();
    ASSERT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    map.Mark(0, 100, MapStatus::Copied);
    // The callback's error comes back through FailedError, and the map saved before, with nothing
    // copied, stays in place.
    flushError = EIO;
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
    EXPECT_EQ(saver.FailedError(), EIO);
    EXPECT_EQ(ReadMapFile(path, 100).map->Total(MapStatus::Copied), 0);
}

TEST_F(MapSaverTest, AFailureIsToldOnceUntilASaveWorksAgain) {
    MapSaver saver = Saver();
    std::filesystem::create_directory(path); // a folder where the map should go
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
    EXPECT_EQ(saver.FailedPath(), path);
    EXPECT_FALSE(saver.Due(map)); // not retried after every block
    now += 30s;
    ASSERT_TRUE(saver.Due(map));
    // The first failure is Failed and later ones are FailedAgain until a save succeeds; the next
    // failure after that counts as new.
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::FailedAgain);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::FailedAgain);
    std::filesystem::remove(path);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    // The map just saved has to go first, or the folder could not take its name.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed);
}

// The room kept beside the map holds a map of twice its ranges; a map that grows past it is
// saved before the interval is up, and its room grows with it.
TEST_F(MapSaverTest, AMapThatOutgrowsItsRoomIsDueAtOnce) {
    MapSaver saver = Saver();
    RescueMap large(1 << 30);
    // A copied byte at every second position adds two ranges per mark, so 500 marks make 1000. A
    // later call starts at 0 again, where its first marks change nothing. The clock stands still
    // in this test, which leaves the number of ranges as the reason for Due to turn true.
    const auto markUpTo = [&large](std::int64_t ranges) {
        for (std::int64_t at = 0; static_cast<std::int64_t>(large.RangeCount()) < ranges; at += 2)
            large.Mark(at, 1, MapStatus::Copied);
    };
    markUpTo(1000);
    EXPECT_FALSE(saver.Due(large)) << "the least room holds a thousand ranges";
    markUpTo(2000);
    ASSERT_TRUE(saver.Due(large));
    ASSERT_EQ(saver.Save(large), MapSaveOutcome::Saved);
    // The save at 2000 ranges made room for 4000: 3900 fit, 4100 do not.
    markUpTo(3900);
    EXPECT_FALSE(saver.Due(large)) << "room for twice the ranges of the last save";
    markUpTo(4100);
    EXPECT_TRUE(saver.Due(large));
    ASSERT_EQ(saver.Save(large), MapSaveOutcome::Saved);
    EXPECT_EQ(ReadMapFile(path, 1 << 30).map->RangeCount(), large.RangeCount());
}

// Its folder removed under it, the map goes to the fallback, once, and stays there.
TEST_F(MapSaverTest, AMapItsPlaceRefusesGoesToTheFallback) {
    std::filesystem::create_directory(dir.Path("folder"));
    path = dir.Path("folder/image.map");
    const std::string fallback = dir.Path("state/tellbrook/image.map");
    MapSaver saver = Saver(fallback);
    ASSERT_EQ(saver.Save(map), MapSaveOutcome::Saved);
    std::filesystem::remove_all(dir.Path("folder"));
    map.Mark(0, 50, MapStatus::Copied);

    // One call fails at the first place and writes the fallback. FailedPath and FailedError then
    // tell of the first place, while Path gives the new one.
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::SavedElsewhere);
    EXPECT_EQ(saver.FailedPath(), path);
    EXPECT_EQ(saver.FailedError(), ENOENT);
    EXPECT_EQ(saver.Path(), fallback);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("folder"))) << "never made anew";
    EXPECT_EQ(ReadMapFile(fallback, 100).map->Total(MapStatus::Copied), 50);

    std::filesystem::remove_all(dir.Path("state"));
    EXPECT_EQ(saver.Save(map), MapSaveOutcome::Failed) << "the fallback serves once";
}

} // namespace
