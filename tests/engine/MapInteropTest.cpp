// The rescue map against GNU ddrescue's own tools: ddrescuelog reads what we write, we read
// what ddrescue writes, and ddrescue carries on a rescue from our map.

#include "bench/ChildProcess.h"
#include "engine/CopyJob.h"
#include "platform/NumberFormat.h"
#include "rescuemap/MapFile.h"
#include "tests/engine/MapChecks.h"
#include "tests/engine/RecordingHost.h"
#include "tests/rescuemap/DescribeMap.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// Bytes and areas of one status as ddrescuelog counts them.
struct Count {
    // Byte and area counts never fall below zero, so a Count left at its defaults equals no count
    // that was really taken.
    std::int64_t bytes = -1;
    std::int64_t areas = -1;
    bool operator==(const Count&) const = default;
};

// Runs ddrescuelog on the saved map and picks the five status lines out of its output. A status
// whose line is absent or does not parse gets no entry, so the result then differs from OurCounts,
// which has an entry for all five.
std::map<MapStatus, Count> DdrescuelogCounts(const std::string& mapPath) {
    const std::map<std::string, MapStatus> labels = {{"non-tried", MapStatus::NotTried},
                                                     {"rescued", MapStatus::Copied},
                                                     {"non-trimmed", MapStatus::Failed},
                                                     {"non-scraped", MapStatus::NonScraped},
                                                     {"bad-sector", MapStatus::BadSector}};
    std::map<MapStatus, Count> counts;
    std::istringstream lines(RunChild({"ddrescuelog", "--show-status", mapPath}).output);
    for (std::string line; std::getline(lines, line);) {
        // The scan below stores at most 31 characters here, which leaves room for the terminating
        // null. A size with a unit prefix stops the scan at "B," after two conversions, so the
        // line is passed over instead of being counted wrongly.
        char label[32] = {};
        long long bytes = 0;
        long long areas = 0;
        // "   non-tried:   1000 B,  in    1 area(s)  (  1%)"; sizes of 10^6 bytes and more
        // come with a unit prefix, so the maps here stay smaller.
        if (std::sscanf(line.c_str(), " %31[a-z-]: %lld B, in %lld area", label, &bytes, &areas) ==
                3 &&
            labels.contains(label))
            counts[labels.at(label)] = {bytes, areas};
    }
    return counts;
}

// Takes the bytes from the map's own totals and the areas by counting its ranges. The two tools
// agree on areas only if adjoining ranges of one status come out of ForEachRange as one.
std::map<MapStatus, Count> OurCounts(const RescueMap& map) {
    std::map<MapStatus, Count> counts;
    // Every status is entered first, even with nothing in it, because ddrescuelog also reports the
    // empty ones and the two results are compared as whole maps.
    for (const MapStatus status : {MapStatus::NotTried, MapStatus::Copied, MapStatus::Failed,
                                   MapStatus::NonScraped, MapStatus::BadSector})
        counts[status] = {map.Total(status), 0};
    map.ForEachRange([&counts](const MapRange& range) { ++counts[range.status].areas; });
    return counts;
}

// The bytes vary by position, so data copied to the wrong offset shows. i * 13 alone repeats every
// 256 bytes; i / 509 shifts it out of step with the sectors: with seed 0, byte 0 is 0, but byte
// 512 is 26 * 256 + 1, stored as 1.
std::vector<char> Pattern(std::size_t length, int seed) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 509 + seed);
    return bytes;
}

const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};

MapHeader Header(const std::string& source) {
    const auto now = std::chrono::system_clock::now();
    return {source, now, now};
}

class MapInteropTest : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests can start both tools without
    // checking for them again.
    void SetUp() override {
        if (RunChild({"ddrescue", "--version"}).exitStatus != 0 ||
            RunChild({"ddrescuelog", "--version"}).exitStatus != 0)
            GTEST_SKIP() << "GNU ddrescue (Debian package gddrescue) is not installed";
    }

    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    TempDir dir;
    std::string source = dir.Path("source");
    std::string destination = dir.Path("destination");
    // This is the destination's name with ".map" added, where a job that copies to destination
    // puts its map. The job tests read it there.
    std::string mapPath = dir.Path("destination.map");
};

TEST_F(MapInteropTest, DdrescuelogCountsOurMapAsWeDo) {
    // The marks leave two gaps untried, 227376 to 250000 and 251024 to the end: 22624 + 48976 =
    // 71600 bytes in two areas. Copied and BadSector also have two areas each, so areas are put to
    // the test as well as bytes.
    RescueMap map(300000);
    map.Mark(0, 120000, MapStatus::Copied);
    map.Mark(120000, 32768, MapStatus::Failed);
    map.Mark(152768, 512, MapStatus::BadSector);
    map.Mark(153280, 4096, MapStatus::NonScraped);
    map.Mark(157376, 70000, MapStatus::Copied);
    map.Mark(250000, 1024, MapStatus::BadSector);
    map.SetProgress({157376, MapPhase::Trimming, 2});
    ASSERT_TRUE(SaveMapFile(mapPath, map, Header(source)));
    EXPECT_EQ(DdrescuelogCounts(mapPath), OurCounts(map));
}

TEST_F(MapInteropTest, WeReadTheStatusesDdrescueWrites) {
    constexpr std::size_t Length = 262144;
    const std::vector<FaultyDiskMount::Range> bad = {{70000, 1000}, {200704, 512}};
    WriteBytes(source, Pattern(Length, 0));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, bad);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();

    // How far ddrescue narrows a failed area down decides the status it leaves there.
    const struct {
        const char* name;
        std::vector<std::string> options;
        MapStatus leftOnBadAreas;
    } cases[] = {
        {"NoTrimNoScrape", {"--no-trim", "--no-scrape"}, MapStatus::Failed},
        {"NoScrape", {"--no-scrape"}, MapStatus::NonScraped},
        {"Everything", {}, MapStatus::BadSector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ddrescue resumes from a map it finds, so the one left by the case before would decide
        // what this run still reads. In the first case there is nothing to remove, and the failure
        // does no harm.
        std::remove(mapPath.c_str());
        std::vector<std::string> command = {"ddrescue", "--quiet"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.insert(command.end(), {disk.DiskPath(), destination, mapPath});
        ASSERT_EQ(RunChild(command).exitStatus, 0);

        const MapFileRead read = ReadMapFile(mapPath, Length);
        ASSERT_EQ(read.state, MapFileState::Read) << ReadBytes(mapPath).data();
        EXPECT_EQ(OurCounts(*read.map), DdrescuelogCounts(mapPath));
        // Shows that the options had their effect: without a range of this status, the equal
        // counts above would say nothing about how it is read.
        EXPECT_GT(read.map->Total(c.leftOnBadAreas), 0);
        EXPECT_EQ(read.map->Total(MapStatus::NotTried), 0);
        // Whatever is left to do must enclose a whole bad area. It may be wider, as failed reads
        // cover whole sectors or blocks: 69632+1536 encloses 70000+1000. A leftover elsewhere, or
        // a fragment of a bad area, fails.
        for (const ByteRange& range : read.map->RangesToDo()) {
            const bool onABadArea = std::any_of(bad.begin(), bad.end(), [&](const auto& area) {
                return range.start <= area.offset &&
                       area.offset + area.length <= range.start + range.length;
            });
            EXPECT_TRUE(onABadArea) << range.start << "+" << range.length;
        }
    }
}

TEST_F(MapInteropTest, WeReadTheMapOfARunDdrescueStoppedShort) {
    // ddrescue told to copy only the first 64 KiB leaves the rest untried.
    constexpr std::int64_t Length = 200000;
    WriteBytes(source, Pattern(Length, 0));
    // A domain map confines ddrescue to the ranges it marks as copied; here it serves as a
    // selection and does not record any copying.
    RescueMap domain(Length);
    domain.Mark(0, 65536, MapStatus::Copied);
    const std::string domainPath = dir.Path("domain.map");
    ASSERT_TRUE(SaveMapFile(domainPath, domain, Header(source)));
    ASSERT_EQ(RunChild({"ddrescue", "--quiet", "--domain-mapfile=" + domainPath, source,
                        destination, mapPath})
                  .exitStatus,
              0);
    const MapFileRead read = ReadMapFile(mapPath, Length);
    ASSERT_EQ(read.state, MapFileState::Read);
    // The untried rest is 200000 - 65536 = 134464 bytes, and it must reach the end of the source.
    EXPECT_EQ(DescribeMap(*read.map), "0:+65536 65536:?134464");
}

TEST_F(MapInteropTest, DdrescueFinishesARescueFromOurMap) {
    constexpr std::size_t Length = 200000;
    const std::vector<char> original = Pattern(Length, 0);
    WriteBytes(source, original);
    RescueMap map(Length);
    map.Mark(0, 50000, MapStatus::Copied);
    map.Mark(50000, 10000, MapStatus::Failed);
    map.Mark(60000, 1024, MapStatus::BadSector);
    map.Mark(61024, 58976, MapStatus::Copied);
    map.SetProgress({120000, MapPhase::Copying, 1});
    ASSERT_TRUE(SaveMapFile(mapPath, map, Header(source)));
    // Zeros stand wherever the map does not claim a copy, so the destination can equal the
    // original only if ddrescue fills those ranges itself.
    std::vector<char> copied(Length, '\0');
    map.ForEachRange([&](const MapRange& range) {
        if (range.status == MapStatus::Copied)
            std::copy_n(original.begin() + range.start, range.length, copied.begin() + range.start);
    });
    WriteBytes(destination, copied);
    // The source changes where the map says the bytes are copied: ddrescue must not read there.
    std::vector<char> changed = original;
    // If ddrescue read this range again, the 'x' bytes would reach the destination and the
    // comparison with the original would fail.
    std::fill_n(changed.begin(), 50000, 'x');
    WriteBytes(source, changed);

    // Without a retry pass ddrescue leaves ranges already marked as bad sectors alone, and 60000
    // to 61024 would stay zero and marked bad.
    ASSERT_EQ(RunChild({"ddrescue", "--quiet", "--retry-passes=1", source, destination, mapPath})
                  .exitStatus,
              0);
    EXPECT_EQ(ReadBytes(destination), original);
    const MapFileRead after = ReadMapFile(mapPath, Length);
    ASSERT_EQ(after.state, MapFileState::Read);
    EXPECT_EQ(DescribeMap(*after.map), "0:+200000");
}

// The jobs of these tests run on the faulty disk with two bad stretches, which the default
// sizes narrow down to four 512-byte sectors.
class JobMapInteropTest : public MapInteropTest {
protected:
    // This makes nine blocks of 32768 bytes and a last one of 5088. The bad stretches fall in
    // block 3, from 65536, and block 7, from 196608.
    static constexpr std::int64_t Length = 300000;
    const std::vector<FaultyDiskMount::Range> bad = {{70000, 1000}, {200704, 512}};
    const std::string reference = dir.Path("reference");

    // The disk, and what an uninterrupted job makes of it with its map; false to skip.
    bool MountAndCopy(std::unique_ptr<FaultyDiskMount>& disk) {
        WriteBytes(source, Pattern(Length, 0));
        disk = std::make_unique<FaultyDiskMount>(source, FaultyDiskMount::Caching::DirectIo, bad);
        // The skip is left to the caller, since GTEST_SKIP here would leave only this helper. The
        // disk stays set, so the caller can still ask it for the reason.
        if (!disk->SkipReason().empty())
            return false;
        RecordingHost host;
        CopyJob job(host);
        job.RunJob(disk->DiskPath(), reference, DefaultSizes,
                   {.emptyDestination = true, .rescueMap = true});
        return true;
    }

    RescueMap Map(const std::string& path) {
        MapFileRead read = ReadMapFile(path, Length);
        // A fatal assertion cannot be used in a function that returns a value. After a failed read
        // the test is marked as failed and goes on with an empty map.
        EXPECT_EQ(read.state, MapFileState::Read) << path;
        return read.map ? std::move(*read.map) : RescueMap(0);
    }
};

TEST_F(JobMapInteropTest, DdrescuelogCountsTheJobsMapAsTheJobDoes) {
    // The failures come from the file system handed to the job, so this test needs no mount and is
    // not skipped for want of one.
    FaultyFileSystem files;
    WriteBytes(source, Pattern(Length, 0));
    for (const auto& range : bad)
        files.badRanges.push_back({range.offset, range.length});
    const struct {
        const char* name;
        int stopPass; // 0: the job runs to its end
        // The expected counts are worked out by hand. Finished: 70000+1000 touches three sectors,
        // 69632 to 71168, and 200704+512 is one, so 2048 bytes in two areas are bad and split the
        // copied bytes into three. Stopped: blocks 1, 2 and 4 are copied, in two areas around
        // block 3, and 300000 - 131072 = 168928 bytes are untried.
        std::map<MapStatus, Count> counts;
    } cases[] = {
        {"Finished",
         0,
         {{MapStatus::NotTried, {0, 0}},
          {MapStatus::Copied, {Length - 2048, 3}},
          {MapStatus::Failed, {0, 0}},
          {MapStatus::NonScraped, {0, 0}},
          {MapStatus::BadSector, {2048, 2}}}},
        // Stopped after block 4 of pass 1: block 3 failed, blocks 5 to 10 are not tried.
        {"StoppedInPass1",
         1,
         {{MapStatus::NotTried, {Length - 4 * 32768, 1}},
          {MapStatus::Copied, {3 * 32768, 2}},
          {MapStatus::Failed, {32768, 1}},
          {MapStatus::NonScraped, {0, 0}},
          {MapStatus::BadSector, {0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        CopyJob job(host, files);
        host.job = &job;
        host.resumeAnswer = ResumeChoice::StartAfresh; // each case is a job of its own
        if (c.stopPass != 0)
            host.StopAfter(c.stopPass, 4);
        job.RunJob(source, destination, DefaultSizes,
                   {.emptyDestination = true, .rescueMap = true});
        EXPECT_EQ(DdrescuelogCounts(mapPath), c.counts);
        EXPECT_EQ(OurCounts(Map(mapPath)), c.counts);
    }
}

// The job stops in pass 2; ddrescue carries on from its map without reading what the job
// copied, and ends with the destination and the map an uninterrupted job makes.
TEST_F(JobMapInteropTest, DdrescueFinishesWhatTheJobLeft) {
    std::unique_ptr<FaultyDiskMount> disk;
    if (!MountAndCopy(disk))
        GTEST_SKIP() << disk->SkipReason();
    RecordingHost host;
    CopyJob job(host);
    host.job = &job;
    host.StopAfter(2, 1);
    job.RunJob(disk->DiskPath(), destination, DefaultSizes,
               {.emptyDestination = true, .rescueMap = true});
    // Must be taken before ddrescue runs, because ddrescue updates this same map file.
    const std::vector<ByteRange> copied = CopiedRanges(Map(mapPath));
    // With no copied range the check on repeated reads below would pass without checking anything.
    ASSERT_FALSE(copied.empty());

    // The disk's log already holds the reads of the reference job and of the stopped one; only
    // entries from this index on are ddrescue's.
    const std::size_t readsBefore = disk->ReadStats().log.size();
    const ChildResult run =
        RunChild({"ddrescue", "--quiet", disk->DiskPath(), destination, mapPath});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(ReadsOfCopiedBytes(*disk, readsBefore, copied), std::vector<std::string>{});
    // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both files.
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
    EXPECT_EQ(DescribeMap(Map(mapPath)), DescribeMap(Map(reference + ".map")));
}

// ddrescue copies without narrowing its failed areas down; the job resumes from its map,
// reading only those areas, and ends as an uninterrupted job does.
TEST_F(JobMapInteropTest, TheJobResumesFromAMapDdrescueWrote) {
    std::unique_ptr<FaultyDiskMount> disk;
    if (!MountAndCopy(disk))
        GTEST_SKIP() << disk->SkipReason();
    const ChildResult run = RunChild({"ddrescue", "--quiet", "--no-trim", "--no-scrape",
                                      disk->DiskPath(), destination, mapPath});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Read before the job starts, as the job keeps its own map at the same path.
    const RescueMap left = Map(mapPath);
    const std::vector<ByteRange> copied = CopiedRanges(left);
    ASSERT_GT(left.Total(MapStatus::Failed), 0);

    const std::size_t readsBefore = disk->ReadStats().log.size();
    RecordingHost host;
    CopyJob job(host);
    host.job = &job;
    // Unlike the other runs, this one does not set emptyDestination: the destination already holds
    // the bytes ddrescue copied, which the job is to keep.
    job.RunJob(disk->DiskPath(), destination, DefaultSizes, {.rescueMap = true});

    ASSERT_GE(host.log.size(), 2u);
    // The second log line must give the bytes the map calls copied, which shows that the job took
    // ddrescue's map over and did not start afresh.
    EXPECT_EQ(host.log[1], "111|" + FormatCount(left.Total(MapStatus::Copied)) + "||");
    EXPECT_EQ(ReadsOfCopiedBytes(*disk, readsBefore, copied), std::vector<std::string>{});
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
    EXPECT_EQ(DescribeMap(Map(mapPath)), DescribeMap(Map(reference + ".map")));
}

} // namespace
