// The record of a rescue against the faults of real use, with the real program on the faulty
// FUSE disk: SIGTERM or SIGHUP at moments across the passes, a destination disk that fills up,
// a file system that turns read-only under the copy, the destination's folder removed or the
// file moved while it is written, and a second run on the same destination. After each the
// rescue map on disk claims only bytes the destination holds; where the rescue can go on, the
// same command finishes it byte for byte as an uninterrupted run, and reads no byte again that
// the map holds as copied.

#include "rescuemap/MapFile.h"
#include "rescuemap/MapLocation.h"
#include "tests/cli/CliProcess.h"
#include "tests/engine/MapChecks.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1048576;
constexpr std::int64_t Length = 2 * MiB;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 509 + 3);
    return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The map a run names last in its log.
std::string MapNamedLast(const std::string& output) {
    const std::string mark = "Rescue map: ";
    const std::size_t at = output.rfind(mark);
    if (at == std::string::npos)
        return {};
    const std::size_t end = output.find('\n', at);
    return output.substr(at + mark.size(), end - at - mark.size());
}

// The runs read in the plain passes, where every pass meets the damage: the moments a test
// acts at come in each of them.
std::vector<std::string> Plain(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--no-skip");
    return arguments;
}

class RescueRecordTest : public testing::Test {
protected:
    void SetUp() override {
        // The program's state folder, also for this process's own idea of where it is.
        stateHome.Set("XDG_STATE_HOME", dir.Path("state"));
        WriteBytes(backing, Pattern(Length));
        // Every failed read takes its time, as on a damaged drive, so that a test acts while
        // the pass it waits for runs.
        disk.emplace(
            backing, FaultyDiskMount::Caching::DirectIo,
            std::vector<FaultyDiskMount::Range>{{MiB / 2 + 1000, 3000}, {3 * MiB / 2, 512}},
            std::vector<FaultyDiskMount::SlowRange>{}, 100ms);
        if (!disk->SkipReason().empty())
            GTEST_SKIP() << disk->SkipReason();
        const CliResult plain =
            RunCli(Plain({"--no-map", disk->DiskPath(), reference}), environment);
        ASSERT_EQ(plain.status, 1) << plain.errors;
    }

    // Runs the program on the disk into destination and acts at the first failed block
    // after summaries pass summaries: what it printed, and how it ended.
    CliResult RunActing(const std::string& destination, int summaries,
                        const std::function<void(CliProcess&)>& act,
                        std::vector<std::string> options = {}) {
        options.insert(options.end(), {disk->DiskPath(), destination});
        CliProcess run(Plain(options), environment, CliProcess::Console::Pipes);
        int seen = 0;
        while (const auto line = run.ReadLine()) {
            if (seen == summaries && line->starts_with("Error reading block ")) {
                act(run);
                break;
            }
            seen += line->starts_with("Read ") ? 1 : 0;
        }
        EXPECT_EQ(seen, summaries) << "the run ended before the moment to act";
        const int status = run.Wait();
        return {status, run.Output(), run.Errors()};
    }

    // The map at mapPath claims only what destination holds; its copied ranges.
    std::vector<ByteRange> ExpectMapHeldBy(const std::string& mapPath,
                                           const std::string& destination) {
        const MapFileRead map = ReadMapFile(mapPath, Length);
        EXPECT_EQ(map.state, MapFileState::Read) << mapPath;
        if (!map.map)
            return {};
        const std::vector<ByteRange> copied = CopiedRanges(*map.map);
        EXPECT_EQ(CopiedButNotHeld(copied, Pattern(Length), ReadBytes(destination)),
                  std::vector<std::int64_t>{});
        return copied;
    }

    // The same command again, without --yes: it resumes the rescue and ends it as a run
    // that was never stopped, reading none of copied again.
    void ExpectTheSameCommandFinishes(const std::string& destination,
                                      const std::vector<ByteRange>& copied) {
        const std::size_t readsBefore = disk->ReadStats().log.size();
        const CliResult resumed = RunCli(Plain({disk->DiskPath(), destination}), environment);
        EXPECT_EQ(resumed.status, 1) << resumed.output << resumed.errors;
        EXPECT_TRUE(Contains(resumed.output, "\nResuming: ")) << resumed.output;
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference)) << "not as a whole run";
        EXPECT_EQ(ReadsOfCopiedBytes(*disk, readsBefore, copied), std::vector<std::string>{});
    }

    TempDir dir;
    ScopedEnvironment stateHome;
    std::string backing = dir.Path("backing");
    std::string reference = dir.Path("reference");
    std::optional<FaultyDiskMount> disk;
    CliProcess::Environment environment = {{"XDG_CONFIG_HOME", dir.Path("config")},
                                           {"XDG_STATE_HOME", dir.Path("state")},
                                           {"LC_ALL", std::nullopt},
                                           {"LC_MESSAGES", std::nullopt},
                                           {"LC_NUMERIC", std::nullopt},
                                           {"LANG", "C.UTF-8"}};
};

TEST_F(RescueRecordTest, ASignalStopsARunThatTheSameCommandThenFinishes) {
    const struct {
        int signal;
        int summaries; // pass summaries before the signal comes
    } cases[] = {{SIGTERM, 0}, {SIGTERM, 1}, {SIGTERM, 2}, {SIGHUP, 1}};
    const std::string destination = dir.Path("copy.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal) + std::string(" after ") + std::to_string(c.summaries));
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map");
        const CliResult stopped =
            RunActing(destination, c.summaries, [&](CliProcess& run) { run.Signal(c.signal); });
        EXPECT_EQ(stopped.status, 130) << stopped.errors;
        EXPECT_TRUE(Contains(stopped.errors, "tellbrook-cli: Interrupted: ")) << stopped.errors;
        ExpectTheSameCommandFinishes(destination,
                                     ExpectMapHeldBy(destination + ".map", destination));
    }
}

// The destination's disk fills up in pass 1: the map beside it still takes the last save,
// from the room kept for it, and records everything the destination holds.
TEST_F(RescueRecordTest, ADiskThatFillsUpKeepsTheMapOfAllItHolds) {
    ScratchMount small(dir.Path("small"), MiB);
    if (small.Path().empty())
        GTEST_SKIP() << small.SkipReason();
    const std::string destination = small.Path() + "/copy.img";
    const CliResult full = RunCli(Plain({disk->DiskPath(), destination}), environment);
    EXPECT_EQ(full.status, 2);
    EXPECT_TRUE(Contains(full.output, "Writing " + destination +
                                          " failed: There is no space left on the disk.\n"))
        << full.output;
    EXPECT_TRUE(Contains(full.errors, "tellbrook-cli: Error writing destination file.\n"
                                      "tellbrook-cli: There is no space left on the disk.\n"))
        << full.errors;
    const std::vector<ByteRange> copied = ExpectMapHeldBy(destination + ".map", destination);
    EXPECT_GT(TotalLength(copied), MiB / 2) << "what reached the disk is recorded";

    ASSERT_TRUE(small.Remount("size=8m"));
    ExpectTheSameCommandFinishes(destination, copied);
}

// The destination's file system meets an error and turns read-only in pass 2. The map that
// survives claims only what reached the disk; once the file system is checked and mounted
// again, the same command goes on from it.
TEST_F(RescueRecordTest, AFileSystemTurnedReadOnlyLeavesAMapOfWhatItHolds) {
    const std::string image = dir.Path("ext4.img");
    ASSERT_EQ(RunCommand("truncate -s 32M '" + image + "' && mkfs.ext4 -q '" + image + "'").status,
              0);
    LoopDevice loop(image, {.readOnly = false});
    if (loop.Path().empty())
        GTEST_SKIP() << loop.SkipReason();
    std::optional<ScratchMount> mounted(std::in_place, loop.Path(), dir.Path("ext4"),
                                        "errors=remount-ro");
    if (mounted->Path().empty())
        GTEST_SKIP() << mounted->SkipReason();
    const std::string destination = mounted->Path() + "/copy.img";
    const std::string trigger = "/sys/fs/ext4/" +
                                std::filesystem::path(loop.Path()).filename().string() +
                                "/trigger_fs_error";
    const CliResult failed = RunActing(destination, 1, [&](CliProcess&) {
        ASSERT_EQ(RunCommand("echo test > '" + trigger + "'").status, 0);
    });
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(Contains(failed.output,
                         "Writing " + destination + " failed: The file system is read-only.\n"))
        << failed.output;

    mounted.reset();
    RunCommand("e2fsck -fy '" + loop.Path() + "'");
    mounted.emplace(loop.Path(), dir.Path("ext4"));
    ASSERT_FALSE(mounted->Path().empty()) << mounted->SkipReason();
    const std::string map = MapNamedLast(failed.output);
    ExpectTheSameCommandFinishes(destination, ExpectMapHeldBy(map, destination));
}

// The destination leaves its path while it is written: the run fails, never says "File
// duplicated", says where the copy went, and keeps its map where it belongs. A removed
// folder is never made again; a moved copy is finished where it now is.
TEST_F(RescueRecordTest, ADestinationThatLeavesItsPathEndsTheRunAsFailed) {
    const std::string folder = dir.Path("rescue");
    const std::string destination = folder + "/copy.img";
    const std::string moved = dir.Path("moved.img");
    const struct {
        const char* name;
        bool move; // else the folder is removed with the copy in it
        std::string said;
        std::string mapAfter;
    } cases[] = {
        {"FolderRemoved", false,
         destination + " was deleted while it was being written, and what was copied was lost "
                       "with it.",
         StateFolderMapPath(destination)},
        {"Moved", true,
         "The destination was moved to " + moved +
             " while it was being written. What was copied is there, but the rescue did not "
             "end.",
         moved + ".map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path("state"));
        std::filesystem::create_directory(folder);
        const CliResult failed = RunActing(destination, 1, [&](CliProcess&) {
            if (c.move)
                std::filesystem::rename(destination, moved);
            else
                std::filesystem::remove_all(folder);
        });
        EXPECT_EQ(failed.status, 2);
        EXPECT_TRUE(Contains(failed.errors, "tellbrook-cli: " + c.said + "\n")) << failed.errors;
        EXPECT_FALSE(Contains(failed.output, "File duplicated")) << failed.output;
        EXPECT_EQ(MapNamedLast(failed.output), c.mapAfter);
        EXPECT_EQ(ReadMapFile(c.mapAfter, Length).state, MapFileState::Read);
        EXPECT_EQ(std::filesystem::exists(folder), c.move) << "a removed folder stays removed";
        if (c.move)
            ExpectTheSameCommandFinishes(moved, ExpectMapHeldBy(c.mapAfter, moved));
        std::filesystem::remove_all(folder);
    }
}

// A second run on the destination a first one writes is refused before it touches it: the
// first ends as if alone.
TEST_F(RescueRecordTest, ASecondRunOnTheSameDestinationIsRefusedAndChangesNothing) {
    const std::string destination = dir.Path("copy.img");
    CliResult second;
    const CliResult first = RunActing(destination, 0, [&](CliProcess&) {
        second = RunCli(Plain({"--yes", "--fresh", disk->DiskPath(), destination}), environment);
    });
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.output, "");
    EXPECT_EQ(second.errors, "tellbrook-cli: Another rescue is writing this destination.\n");
    EXPECT_EQ(first.status, 1) << first.errors;
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
    ExpectMapHeldBy(destination + ".map", destination);
}

// Over the map of a stopped run: the default resumes it; --fresh reads everything again over a
// fresh map; a map that does not fit is kept aside as .bad, and the run starts afresh.
TEST_F(RescueRecordTest, TheDefaultResumesAndFreshStartsAfresh) {
    const std::string destination = dir.Path("copy.img");
    const std::string map = destination + ".map";
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool junkMap; // the stopped run's map replaced by one that does not fit
        bool resumes;
    } cases[] = {
        {"Default", {}, false, true},
        {"YesResumesAllTheSame", {"--yes"}, false, true},
        {"Fresh", {"--fresh", "--yes"}, false, false},
        {"MapThatDoesNotFit", {"--yes"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        std::filesystem::remove(map);
        std::filesystem::remove(map + ".bad");
        RunActing(destination, 1, [](CliProcess& run) { run.Signal(SIGTERM); });
        if (c.junkMap) {
            const std::string junk = "0x0 ? 1\n0x0 0x100 +\n";
            WriteBytes(map, {junk.begin(), junk.end()});
        }
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {disk->DiskPath(), destination});
        const std::size_t readsBefore = disk->ReadStats().log.size();
        const CliResult again = RunCli(Plain(arguments), environment);

        EXPECT_EQ(again.status, 1) << again.errors;
        EXPECT_EQ(Contains(again.output, "\nResuming: "), c.resumes) << again.output;
        EXPECT_EQ(std::filesystem::exists(map + ".bad"), c.junkMap);
        EXPECT_EQ(Contains(again.output,
                           "The rescue map does not fit this source; it was started afresh.\n"),
                  c.junkMap);
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
        const auto readsOfAll = ReadsOfCopiedBytes(*disk, readsBefore, {{0, Length}});
        EXPECT_EQ(readsOfAll.empty(), false) << "something was read";
        EXPECT_EQ(ReadsOfCopiedBytes(*disk, readsBefore, {{0, MiB / 2}}).empty(), c.resumes)
            << "the start, copied by the stopped run, is read again only afresh";
    }
}

} // namespace
