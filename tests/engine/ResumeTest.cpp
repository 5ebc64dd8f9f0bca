// The rescue map in whole jobs: a fresh job with the map copies and logs as one without it
// and leaves a map of what it did; an interrupted job resumes from its map and reads only
// what was not copied; a map that cannot be trusted is kept aside and never used.

#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "platform/NumberFormat.h"
#include "rescuemap/MapFile.h"
#include "tests/engine/MapChecks.h"
#include "tests/engine/RecordingHost.h"
#include "tests/engine/StoppedJob.h"
#include "tests/rescuemap/DescribeMap.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};
const JobSettings Fresh = {.emptyDestination = true, .rescueMap = true};
const JobSettings Resume = {.rescueMap = true};

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 5 + i / 263 + 1);
    return bytes;
}

std::string Text(const std::vector<char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class ResumeTest : public testing::Test {
protected:
    TempDir dir;
    std::string source = dir.Path("source");
    std::string destination = dir.Path("destination");
    std::string mapPath = destination + ".map";
    FaultyFileSystem files;

    // One job run to its end on `files`, without an error; its log.
    Log RunJob(const std::string& to, const JobSettings& settings) {
        RecordingHost host;
        CopyJob job(host, files);
        host.job = &job;
        job.RunJob(source, to, DefaultSizes, settings);
        EXPECT_EQ(host.errors, std::vector<int>{});
        return host.log;
    }
};

TEST_F(ResumeTest, AFreshJobCopiesAndLogsAsWithoutAMapAndLeavesTheMapOfWhatItDid) {
    const struct {
        const char* name;
        std::size_t length;
        std::vector<FaultyFileSystem::Range> bad;
        std::string map; // DescribeMap of the saved map
    } cases[] = {
        {"AllGood", 100000, {}, "0:+100000"},
        {"OneBadSector", 100000, {{39936, 512}}, "0:+39936 39936:-512 40448:+59552"},
        {"LastBytesBad", 100000, {{99840, 160}}, "0:+99840 99840:-160"},
        {"EmptySource", 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(source, Pattern(c.length));
        files.badRanges = c.bad;
        const std::string plain = dir.Path("plain");
        std::filesystem::remove(plain);
        const Log withoutMap = RunJob(plain, {.emptyDestination = true});
        const int readsWithoutMap = files.reads;
        std::filesystem::remove(destination);
        std::filesystem::remove(mapPath);

        const Log withMap = RunJob(destination, Fresh);

        Log expected = {"114|" + mapPath + "||"};
        expected.insert(expected.end(), withoutMap.begin(), withoutMap.end());
        EXPECT_EQ(withMap, expected);
        EXPECT_EQ(files.reads, 2 * readsWithoutMap);
        EXPECT_EQ(ReadBytes(destination), ReadBytes(plain));
        EXPECT_FALSE(std::filesystem::exists(dir.Path("plain.map")));
        const MapFileRead saved = ReadMapFile(mapPath, static_cast<std::int64_t>(c.length));
        ASSERT_EQ(saved.state, MapFileState::Read);
        EXPECT_EQ(DescribeMap(*saved.map), c.map);
        EXPECT_EQ(saved.map->Progress().phase, MapPhase::Finished);
        files.reads = 0;
    }
}

// On the faulty disk, whose server logs every read it gets: the job is stopped in pass 1, 2
// or 3, then run again over the same destination with the same settings, "Empty destination
// before start" among them, as a user presses Process again. The second job resumes by
// default, reads no byte the first one's map holds as copied, and leaves the destination and
// the loss of one uninterrupted job, also with a plan whose sizes do not divide each other: a
// resumed job cuts its blocks where a fresh one does.
TEST_F(ResumeTest, AStoppedJobResumesReadingOnlyWhatWasNotCopied) {
    constexpr std::int64_t Length = 300000;
    const std::vector<FaultyDiskMount::Range> bad = {{70000, 1000}, {200704, 512}};
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, bad);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();

    const struct {
        const char* name;
        std::vector<std::int32_t> sizes;
        StopPoint stop;
    } cases[] = {
        {"CancelledInPass1", DefaultSizes, {1, 4, false}},
        {"WindowClosedInPass2", DefaultSizes, {2, 1, true}},
        {"CancelledInPass3", DefaultSizes, {3, 2, false}},
        {"UnevenCancelledInPass1", {32768, 5000, 512}, {1, 3, false}},
        {"UnevenCancelledInPass2", {32768, 5000, 512}, {2, 2, false}},
        {"UnevenWindowClosedInPass3", {32768, 5000, 512}, {3, 5, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reference = dir.Path("reference");
        RecordingHost referenceHost;
        CopyJob referenceJob(referenceHost);
        const std::size_t referenceStart = disk.ReadStats().log.size();
        referenceJob.RunJob(disk.DiskPath(), reference, c.sizes, {.emptyDestination = true});
        const std::size_t referenceReads = disk.ReadStats().log.size() - referenceStart;

        // The map of the stop claims only what the destination holds.
        const MapFileRead stopped =
            RunStoppedJob(disk.DiskPath(), destination, c.sizes, Fresh, c.stop, Length);
        ASSERT_EQ(stopped.state, MapFileState::Read);
        const std::vector<ByteRange> copied = CopiedRanges(*stopped.map);
        EXPECT_EQ(CopiedButNotHeld(copied, Pattern(Length), ReadBytes(destination)),
                  std::vector<std::int64_t>{});

        const std::size_t readsBefore = disk.ReadStats().log.size();
        RecordingHost second;
        CopyJob secondJob(second);
        second.job = &secondJob;
        secondJob.RunJob(disk.DiskPath(), destination, c.sizes, Fresh);

        ASSERT_EQ(second.resumeOffers.size(), 1u);
        EXPECT_EQ(second.resumeOffers[0].copiedBytes, stopped.map->Total(MapStatus::Copied));
        EXPECT_EQ(second.questions, std::vector<int>{}) << "nothing to overwrite";
        ASSERT_GE(second.log.size(), 2u);
        EXPECT_EQ(second.log[0], "114|" + mapPath + "||");
        EXPECT_EQ(second.log[1],
                  "111|" + FormatCount(stopped.map->Total(MapStatus::Copied)) + "||");
        EXPECT_EQ(second.log.back(), referenceHost.log.back());
        EXPECT_EQ(second.copiedBefore, copied);
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
        EXPECT_EQ(ReadsOfCopiedBytes(disk, readsBefore, copied), std::vector<std::string>{});
        EXPECT_LT(disk.ReadStats().log.size() - readsBefore, referenceReads);
    }
}

TEST_F(ResumeTest, AMapThatCannotBeTrustedIsKeptAsideAndTheJobReadsEverything) {
    constexpr std::size_t Length = 100000;
    WriteBytes(source, Pattern(Length));
    files.badRanges = {{39936, 512}};
    const std::string good = "# a map\n0x0 ? 1\n0x0 0x10000 +\n0x10000 0x86A0 ?\n";
    constexpr char junk[] = "\x7f"
                            "ELF\x02\x01\x01\0\0\xff\xfe\n0x0 + 1\n";
    const struct {
        const char* name;
        std::string map;               // the map file's text; none: a folder in its place
        std::size_t destinationLength; // the old destination, of 'o' bytes
    } cases[] = {
        {"Truncated", good.substr(0, good.size() - 10), 120000},
        {"Overlapping", "0x0 ? 1\n0x0 0x10000 +\n0x8000 0x10000 +\n0x18000 0x6A0 ?\n", 120000},
        {"WrongLength", "0x0 ? 1\n0x0 0x10000 +\n0x10000 0x20000 ?\n", 120000},
        {"BinaryJunk", std::string(junk, sizeof junk - 1), 120000},
        {"Empty", "", 120000},
        {"Folder", {}, 120000},
        {"DestinationCutShort", good, 1000},
    };
    const std::string plain = dir.Path("plain");
    const Log freshLog = RunJob(plain, {.emptyDestination = true});
    const int freshReads = files.reads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(mapPath);
        std::filesystem::remove_all(mapPath + ".bad");
        const bool folder = std::string(c.name) == "Folder";
        if (folder) {
            std::filesystem::create_directory(mapPath);
            WriteBytes(mapPath + "/inside", {'x'});
        } else {
            WriteBytes(mapPath, {c.map.begin(), c.map.end()});
        }
        const std::vector<char> old(c.destinationLength, 'o');
        WriteBytes(destination, old);
        files.reads = 0;

        const Log log = RunJob(destination, Resume);

        Log expected = {"114|" + mapPath + "||", "112|||"};
        expected.insert(expected.end(), freshLog.begin(), freshLog.end());
        EXPECT_EQ(log, expected);
        EXPECT_EQ(files.reads, freshReads) << "everything is read again";
        if (folder)
            EXPECT_TRUE(std::filesystem::exists(mapPath + ".bad/inside"));
        else
            EXPECT_EQ(Text(ReadBytes(mapPath + ".bad")), c.map);
        std::vector<char> expectedCopy = ReadBytes(plain);
        expectedCopy.resize(std::max(Length, c.destinationLength));
        // The old bytes stay where nothing was copied: the bad sector and past the source.
        for (std::size_t i = 0; i < c.destinationLength; ++i) {
            if (i >= Length || (i >= 39936 && i < 40448))
                expectedCopy[i] = 'o';
        }
        EXPECT_TRUE(ReadBytes(destination) == expectedCopy);
        const MapFileRead saved = ReadMapFile(mapPath, Length);
        ASSERT_EQ(saved.state, MapFileState::Read);
        EXPECT_EQ(DescribeMap(*saved.map), "0:+39936 39936:-512 40448:+59552");
    }
}

// Starting afresh over the map of an earlier job: the map goes before the destination is
// emptied, and the job reads everything; a job refused at its start touches neither.
TEST_F(ResumeTest, StartingAfreshDiscardsTheMapBeforeEmptying) {
    constexpr std::size_t Length = 100000;
    WriteBytes(source, Pattern(Length));
    const std::string earlier = "0x0 ? 1\n0x0 0x10000 +\n0x10000 0x86A0 ?\n";
    WriteBytes(mapPath, {earlier.begin(), earlier.end()});
    WriteBytes(destination, std::vector<char>(Length, 'o'));
    files.writeOpensLeft = 0; // the destination cannot be opened for writing
    RecordingHost refused;
    CopyJob refusedJob(refused, files);
    refused.job = &refusedJob;
    refusedJob.RunJob(source, destination, DefaultSizes, Fresh);
    EXPECT_EQ(refused.errors, std::vector<int>{StringId::DestinationOpenError});
    EXPECT_EQ(refused.log, Log{});
    EXPECT_EQ(Text(ReadBytes(mapPath)), earlier);
    EXPECT_EQ(ReadBytes(destination), std::vector<char>(Length, 'o'));

    files.writeOpensLeft = -1;
    files.reads = 0;
    RecordingHost host;
    CopyJob job(host, files);
    host.job = &job;
    host.resumeAnswer = ResumeChoice::StartAfresh;
    job.RunJob(source, destination, DefaultSizes, Fresh);
    EXPECT_EQ(host.questions, std::vector<int>{StringId::OverwriteQuestion});
    EXPECT_EQ(host.log, (Log{"114|" + mapPath + "||", "75|4|4|100.00%", "76|1||"}));
    EXPECT_EQ(files.reads, 4);
    EXPECT_TRUE(ReadBytes(destination) == Pattern(Length));
    EXPECT_FALSE(std::filesystem::exists(mapPath + ".bad"));
    EXPECT_EQ(DescribeMap(*ReadMapFile(mapPath, Length).map), "0:+100000");
}

// A job without a map that empties the destination leaves no map behind to be trusted later:
// that map would call copied what is now zeros.
TEST_F(ResumeTest, EmptyingWithoutAMapDiscardsTheOldMap) {
    constexpr std::size_t Length = 100000;
    WriteBytes(source, Pattern(Length));
    const std::string earlier = "0x0 + 1\n0x0 0x186A0 +\n";
    WriteBytes(mapPath, {earlier.begin(), earlier.end()});
    EXPECT_EQ(RunJob(destination, {.emptyDestination = true}), (Log{"75|4|4|100.00%", "76|1||"}));
    EXPECT_FALSE(std::filesystem::exists(mapPath));
}

// A map whose place refuses every save after the start (a folder put where it goes) and that
// has no fallback (no state folder) is told once, where and why; the copy goes on and ends
// as it would.
TEST_F(ResumeTest, AMapThatCannotBeSavedIsToldOnceAndTheCopyGoesOn) {
    WriteBytes(source, Pattern(100000));
    files.badRanges = {{39936, 512}};
    const Log plainLog = RunJob(dir.Path("plain"), {.emptyDestination = true});
    ScopedEnvironment environment;
    WriteBytes(dir.Path("not-a-folder"), {'x'});
    environment.Set("XDG_STATE_HOME", dir.Path("not-a-folder"));
    ReadHookFileSystem hooked(files);
    hooked.beforeSourceRead = [&](int read) {
        if (read == 1) {
            std::filesystem::remove(mapPath);
            std::filesystem::create_directory(mapPath);
            WriteBytes(mapPath + "/inside", {'x'});
        }
    };
    std::filesystem::remove(mapPath);
    RecordingHost host;
    CopyJob job(host, hooked);
    host.job = &job;
    job.RunJob(source, destination, DefaultSizes, Fresh);

    // The first save after the start comes at the end of pass 1, before its summary.
    Log expected = {"114|" + mapPath + "||"};
    expected.insert(expected.end(), plainLog.begin(), plainLog.end());
    const auto summary =
        std::find_if(expected.begin(), expected.end(),
                     [](const std::string& line) { return line.starts_with("75|"); });
    expected.insert(summary, {"113|||", "267|" + mapPath + "|Is a directory"});
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(host.errors, std::vector<int>{});
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(dir.Path("plain")));
    EXPECT_TRUE(std::filesystem::is_directory(mapPath));
}

// A source or a map that lies where the job must never write keeps the job from keeping a
// map, and says so.
TEST_F(ResumeTest, NoMapIsWrittenOverTheSource) {
    const std::string mapNamedSource = dir.Path("image");
    WriteBytes(mapNamedSource + ".map", Pattern(5000));
    source = mapNamedSource + ".map";
    const Log log = RunJob(mapNamedSource, Fresh);
    EXPECT_EQ(log, (Log{"113|||", "75|1|1|100.00%", "76|1||"}));
    EXPECT_TRUE(ReadBytes(mapNamedSource + ".map") == Pattern(5000));
    EXPECT_TRUE(ReadBytes(mapNamedSource) == Pattern(5000));
}

} // namespace
