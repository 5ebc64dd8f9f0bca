// The record of a rescue at a job's start and while it runs: an earlier rescue is offered for
// resuming before anything is touched, a second job on the same destination or map changes
// nothing, a destination that leaves its path ends the job as failed with the map kept where
// it belongs, and a place that cannot hold the map hands it to the state folder.

#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "platform/ReservedFile.h"
#include "rescuemap/MapFile.h"
#include "rescuemap/MapLocation.h"
#include "tests/engine/RecordingHost.h"
#include "tests/rescuemap/DescribeMap.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

using Log = std::vector<std::string>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};
constexpr std::int64_t Length = 100000;
// The window's defaults: the map kept, the destination emptied before a fresh start.
const JobSettings WindowDefaults = {.emptyDestination = true, .rescueMap = true};

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 3 + i / 257 + 1);
    return bytes;
}

std::string Text(const std::vector<char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

bool Contains(const Log& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

class JobRecordTest : public testing::Test {
protected:
    void SetUp() override {
        environment.Set("XDG_STATE_HOME", dir.Path("state"));
        WriteBytes(source, Pattern(Length));
    }

    // A job of host on files from source into destination.
    void Run(RecordingHost& host, FileSystem& on, const JobSettings& settings = WindowDefaults) {
        CopyJob job(host, on);
        host.job = &job;
        job.RunJob(source, destination, DefaultSizes, settings);
    }

    TempDir dir;
    ScopedEnvironment environment;
    std::string source = dir.Path("source");
    std::string destination = dir.Path("copy.img");
    std::string mapPath = destination + ".map";
    FaultyFileSystem files;
};

// A stopped rescue: 64 KiB copied of 100,000 bytes, the rest of the destination old bytes.
TEST_F(JobRecordTest, TheResumeQuestionComesFirstAndEachAnswerIsKept) {
    const std::string earlier = "0x0 ? 1\n0x0 0x10000 +\n0x10000 0x86A0 ?\n";
    std::vector<char> stopped = Pattern(Length);
    std::fill(stopped.begin() + 65536, stopped.end(), 'o');
    const struct {
        const char* name;
        JobSettings settings;
        ResumeChoice answer;
        bool overwrite; // the answer to the question whether to overwrite, when it comes
        bool asked;     // whether the resume question comes
        std::vector<int> questions;
        int reads; // 0: the job ends before it reads
    } cases[] = {
        {"Resume", WindowDefaults, ResumeChoice::Resume, true, true, {}, 2},
        {"StartAfresh",
         WindowDefaults,
         ResumeChoice::StartAfresh,
         true,
         true,
         {StringId::OverwriteQuestion},
         4},
        {"StartAfreshThenNo",
         WindowDefaults,
         ResumeChoice::StartAfresh,
         false,
         true,
         {StringId::OverwriteQuestion},
         0},
        {"Cancel", WindowDefaults, ResumeChoice::Cancel, true, true, {}, 0},
        {"NoMapKept",
         {.emptyDestination = true},
         ResumeChoice::Resume,
         true,
         false,
         {StringId::OverwriteQuestion},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(destination, stopped);
        WriteBytes(mapPath, {earlier.begin(), earlier.end()});
        const utimbuf stoppedAt{1'800'000'000, 1'800'000'000};
        ASSERT_EQ(::utime(mapPath.c_str(), &stoppedAt), 0);
        files.reads = 0;
        RecordingHost host;
        host.resumeAnswer = c.answer;
        host.answers = {c.overwrite};
        Run(host, files, c.settings);

        ASSERT_EQ(host.resumeOffers.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host.resumeOffers[0].copiedBytes, 65536);
            EXPECT_EQ(host.resumeOffers[0].sourceLength, Length);
            EXPECT_EQ(std::chrono::system_clock::to_time_t(host.resumeOffers[0].stoppedAt),
                      1'800'000'000);
        }
        EXPECT_EQ(host.questions, c.questions);
        EXPECT_EQ(files.reads, c.reads);
        if (c.reads == 0) {
            EXPECT_EQ(ReadBytes(destination), stopped) << "nothing touched";
            EXPECT_EQ(Text(ReadBytes(mapPath)), earlier);
            EXPECT_FALSE(std::filesystem::exists(mapPath + ".spare"));
            EXPECT_EQ(host.closeWindowCalls, 1);
            continue;
        }
        EXPECT_TRUE(ReadBytes(destination) == Pattern(Length));
        EXPECT_EQ(host.log.back(), "76|1||");
        EXPECT_EQ(Contains(host.log, "111|65,536||"), c.answer == ResumeChoice::Resume && c.asked);
        if (c.settings.rescueMap) {
            EXPECT_EQ(DescribeMap(*ReadMapFile(mapPath, Length).map), "0:+100000");
        } else {
            EXPECT_FALSE(std::filesystem::exists(mapPath)) << "emptying takes the old map";
        }
    }
}

// A map whose job was stopped before it read anything holds no rescue to go on with.
TEST_F(JobRecordTest, AMapOfNothingReadOffersNoResume) {
    const std::string untried = "0x0 ? 1\n0x0 0x186A0 ?\n";
    WriteBytes(mapPath, {untried.begin(), untried.end()});
    WriteBytes(destination, {'o'});
    RecordingHost host;
    Run(host, files);
    EXPECT_TRUE(host.resumeOffers.empty());
    EXPECT_EQ(host.questions, std::vector<int>{StringId::OverwriteQuestion});
    EXPECT_EQ(host.log.back(), "76|1||");
}

// Another job writes the destination, or holds the map: this one is refused with a message of
// its own before any question, and leaves the destination, the map and its room as they were.
TEST_F(JobRecordTest, ASecondJobIsRefusedBeforeItChangesAnything) {
    const std::string earlier = "0x0 ? 1\n0x0 0x10000 +\n0x10000 0x86A0 ?\n";
    const std::string ownMap = dir.Path("own.map");
    const struct {
        const char* name;
        bool holdDestination; // else the map, named by both jobs
    } cases[] = {{"DestinationBeingWritten", true}, {"MapBeingKept", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(destination, std::vector<char>(Length, 'o'));
        WriteBytes(c.holdDestination ? mapPath : ownMap, {earlier.begin(), earlier.end()});
        std::unique_ptr<RandomAccessFile> writer;
        ReservedFile otherMap(ownMap);
        if (c.holdDestination)
            writer = LocalFileSystem().Open(destination, OpenMode::DestinationWrite);
        else
            ASSERT_EQ(otherMap.Take(4096), ReservedFile::Claim::Held);
        RecordingHost host;
        JobSettings settings = WindowDefaults;
        settings.mapPath = c.holdDestination ? "" : ownMap;
        Run(host, files, settings);

        EXPECT_EQ(host.errors, std::vector<int>{StringId::DestinationInUse});
        EXPECT_TRUE(host.questions.empty());
        EXPECT_TRUE(host.resumeOffers.empty());
        EXPECT_EQ(files.reads, 0);
        EXPECT_EQ(ReadBytes(destination), std::vector<char>(Length, 'o'));
        EXPECT_EQ(Text(ReadBytes(c.holdDestination ? mapPath : ownMap)), earlier);
        EXPECT_EQ(std::filesystem::exists(ownMap + ".spare"), !c.holdDestination)
            << "only the holder's own room is there";
        EXPECT_FALSE(std::filesystem::exists(mapPath + ".spare"));
    }
}

// The destination leaves its path while the job writes it: the job ends as failed, never with
// "File duplicated", says where the copy went, and its map follows the file or goes to the
// state folder; a folder that was removed is not made again.
TEST_F(JobRecordTest, ADestinationThatLeavesItsPathEndsTheJobAsFailed) {
    const std::string folder = dir.Path("rescue");
    const std::string moved = dir.Path("moved.img");
    const std::string stateMap = StateFolderMapPath(folder + "/copy.img");
    const struct {
        const char* name;
        void (*change)(const std::string& folder, const std::string& moved);
        bool rescueMap;
        int message;
        std::string mapAfter; // where the map is kept at the end; empty: none
    } cases[] = {
        {"Deleted",
         [](const std::string& f, const std::string&) { std::filesystem::remove(f + "/copy.img"); },
         true, StringId::DestinationGone, stateMap},
        {"FolderRemoved",
         [](const std::string& f, const std::string&) { std::filesystem::remove_all(f); }, true,
         StringId::DestinationGone, stateMap},
        {"Moved",
         [](const std::string& f, const std::string& m) {
             std::filesystem::rename(f + "/copy.img", m);
         },
         true, StringId::DestinationMoved, moved + ".map"},
        {"DeletedWithoutAMap",
         [](const std::string& f, const std::string&) { std::filesystem::remove(f + "/copy.img"); },
         false, StringId::DestinationGone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(dir.Path("state"));
        std::filesystem::remove(moved);
        std::filesystem::remove(moved + ".map");
        std::filesystem::create_directory(folder);
        destination = folder + "/copy.img";
        ReadHookFileSystem hooked(files);
        hooked.beforeSourceRead = [&](int read) {
            if (read == 2)
                c.change(folder, moved);
        };
        RecordingHost host;
        Run(host, hooked, {.emptyDestination = true, .rescueMap = c.rescueMap});

        EXPECT_EQ(host.errors, std::vector<int>{c.message});
        EXPECT_EQ(host.errorDetails[0].param1,
                  c.message == StringId::DestinationMoved ? moved : destination);
        EXPECT_FALSE(std::ranges::any_of(host.log, [](const std::string& line) {
            return line.starts_with("76|");
        })) << "no success without the destination";
        EXPECT_EQ(host.events.back(), "CloseWindow");
        EXPECT_EQ(std::filesystem::exists(folder), c.change != cases[1].change)
            << "a removed folder stays removed";
        if (c.mapAfter.empty())
            continue;
        EXPECT_TRUE(Contains(host.log, "114|" + c.mapAfter + "||"));
        const MapFileRead kept = ReadMapFile(c.mapAfter, Length);
        ASSERT_EQ(kept.state, MapFileState::Read);
        EXPECT_EQ(DescribeMap(*kept.map), "0:+100000");
        if (c.message == StringId::DestinationMoved) {
            EXPECT_TRUE(ReadBytes(moved) == Pattern(Length)) << "the copy is where it was moved";
        }
    }
}

// The destination's folder cannot hold the map (here a folder stands where its room would
// go): the map is kept in the state folder, the log says why and where, and the next job
// finds it there and resumes from it.
TEST_F(JobRecordTest, AMapItsFolderCannotHoldGoesToTheStateFolderAndIsFoundThere) {
    std::filesystem::create_directory(mapPath + ".spare");
    WriteBytes(mapPath + ".spare/inside", {'x'});
    const std::string stateMap = StateFolderMapPath(destination);
    RecordingHost first;
    first.StopAfter(1, 2);
    Run(first, files);
    EXPECT_EQ(first.log, (Log{"268|" + mapPath + "|Is a directory", "114|" + stateMap + "||"}));
    EXPECT_FALSE(std::filesystem::exists(mapPath));

    files.reads = 0;
    RecordingHost second;
    Run(second, files);
    ASSERT_EQ(second.resumeOffers.size(), 1u);
    EXPECT_EQ(second.resumeOffers[0].copiedBytes, 65536);
    EXPECT_EQ(second.log.front(), "268|" + mapPath + "|Is a directory");
    EXPECT_TRUE(Contains(second.log, "114|" + stateMap + "||"));
    EXPECT_EQ(second.log.back(), "76|1||");
    EXPECT_EQ(files.reads, 2);
    EXPECT_TRUE(ReadBytes(destination) == Pattern(Length));
}

// A map place the user named is used as named: one that cannot hold a map refuses the job
// before anything is touched, with the reason.
TEST_F(JobRecordTest, AMapPlaceOfTheUsersOwnThatCannotHoldTheMapRefusesTheJob) {
    RecordingHost host;
    JobSettings settings = WindowDefaults;
    settings.mapPath = dir.Path("none/own.map");
    Run(host, files, settings);
    EXPECT_EQ(host.errors, std::vector<int>{StringId::MapNotSaved});
    EXPECT_EQ(host.errorDetails[0].reason.stringId, StringId::ReasonNotFound);
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none")));
}

} // namespace
