// Skipping damaged areas first: the job reads every readable area before it reads inside a
// damaged one, and fails fewer reads, yet it ends where the plain passes end: the same bytes
// lost, the same destination. A stopped job resumes from its map in the phase it stopped in.

#include "engine/CopyJob.h"
#include "engine/InFlightReader.h"
#include "rescuemap/MapFile.h"
#include "tests/engine/FiguresChecks.h"
#include "tests/engine/MapChecks.h"
#include "tests/engine/RecordingHost.h"
#include "tests/engine/StoppedJob.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadLogFigures.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;
using Bad = std::vector<FaultyDiskMount::Range>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};
constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;

bool Touches(const FaultyDiskMount::ServerRead& read, ByteRange range) {
    return read.offset < range.End() && range.start < read.offset + read.length;
}

// Of the reads from first on: how many touched range before the last one that brought bytes
// outside it that no read before had brought.
std::int64_t ReadsInsideBeforeTheRestIsOut(const std::vector<FaultyDiskMount::ServerRead>& log,
                                           std::size_t first, ByteRange range) {
    std::vector<FaultyDiskMount::ServerRead> outside;
    std::vector<std::size_t> outsideAt; // where each of them stands in the log
    for (std::size_t i = first; i < log.size(); ++i) {
        if (!Touches(log[i], range)) {
            outside.push_back(log[i]);
            outsideAt.push_back(i);
        }
    }
    const std::int64_t untilComplete = FiguresOf(outside).readsUntilComplete;
    const std::size_t lastNew =
        untilComplete == 0 ? first : outsideAt[static_cast<std::size_t>(untilComplete - 1)];
    return std::count_if(log.begin() + static_cast<std::ptrdiff_t>(first),
                         log.begin() + static_cast<std::ptrdiff_t>(lastNew),
                         [&](const auto& read) { return Touches(read, range); });
}

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 3 + i / 509 + 7);
    return bytes;
}

class SkipDamagedTest : public testing::Test {
protected:
    TempDir dir;
    std::string source = dir.Path("source");

    // One job to its end into a fresh destination; its host, for the log.
    std::unique_ptr<RecordingHost> RunJob(const std::string& from, const std::string& to,
                                          const std::vector<std::int32_t>& sizes,
                                          const JobSettings& settings, FileSystem& files) {
        auto host = std::make_unique<RecordingHost>();
        CopyJob job(*host, files);
        host->job = &job;
        job.RunJob(from, to, sizes, settings);
        EXPECT_EQ(host->errors, std::vector<int>{});
        return host;
    }

    // The plain passes from the disk into "plain", then skipping into "skipped".
    struct PlainAndSkipped {
        std::unique_ptr<RecordingHost> plain;
        std::unique_ptr<RecordingHost> skipped;
        std::size_t plainReads; // the first reads of the disk's log
    };
    PlainAndSkipped RunPlainThenSkipping(const FaultyDiskMount& disk) {
        PlainAndSkipped runs;
        runs.plain = RunJob(disk.DiskPath(), dir.Path("plain"), DefaultSizes,
                            {.emptyDestination = true}, LocalFileSystem());
        runs.plainReads = disk.ReadStats().log.size();
        runs.skipped = RunJob(disk.DiskPath(), dir.Path("skipped"), DefaultSizes,
                              {.emptyDestination = true, .skipDamaged = true}, LocalFileSystem());
        return runs;
    }
};

// The log of the worked example of the plain passes, one bad sector in 100,000 bytes, read
// with skipping: a skip is neither a failed block nor a log line, the pieces of the failed
// block are read from both of its edges, and the outcome is the plain one. On a disc's
// 2048-byte sectors the three other pieces of the bad sector fail from the reader's memory,
// so the bad sector costs one read in the first pass and one in trimming.
TEST_F(SkipDamagedTest, WorkedCasesLogEachPassByItsKindAndEndAsThePlainPasses) {
    const struct {
        const char* name;
        std::int64_t sectorSize;
        Log log;
        int failedReads;
    } cases[] = {
        {"OneBadSector",
         512,
         {"121|1||", "92|2|32,769|", "75|1|2|50.00%", "122|2||", "75|2|2|100.00%", "123|3||",
          "92|15|39,937|", "75|63|64|98.44%", "77|512|0.51%|"},
         2},
        {"OneBadDiscSector",
         2048,
         {"121|1||", "92|2|32,769|", "75|1|2|50.00%", "122|2||", "75|2|2|100.00%", "123|3||",
          "92|13|38,913|", "92|14|39,425|", "92|15|39,937|", "92|16|40,449|", "75|60|64|93.75%",
          "77|2,048|2.05%|"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFileSystem files;
        files.sectorSize = c.sectorSize;
        files.badRanges = {{39936, 512}};
        WriteBytes(source, Pattern(100000));
        const std::string plain = dir.Path("plain");
        const std::string skipped = dir.Path("skipped");
        std::filesystem::remove(plain);
        std::filesystem::remove(skipped);
        const auto plainHost =
            RunJob(source, plain, DefaultSizes, {.emptyDestination = true}, files);
        files.failedReads = 0;

        const auto host = RunJob(source, skipped, DefaultSizes,
                                 {.emptyDestination = true, .skipDamaged = true}, files);

        EXPECT_EQ(host->log, c.log);
        EXPECT_EQ(host->log.back(), plainHost->log.back());
        EXPECT_EQ(files.failedReads, c.failedReads);
        EXPECT_TRUE(ReadBytes(skipped) == ReadBytes(plain));
        EXPECT_EQ(host->events.front(), "JobStarted 100000 6");
        EXPECT_EQ(std::count(host->events.begin(), host->events.end(), "Phase Trimming"), 1);
        EXPECT_EQ(files.openFiles, 0);
    }
}

// On the faulty disk, damage of every shape: the destination and the bytes lost are those
// of the plain passes, with a plan whose sizes divide each other and with one whose sizes do
// not; no read fails that the plain passes would not have failed at least as often. The
// figures both told their hosts agree with their logs.
TEST_F(SkipDamagedTest, EndsWithTheDestinationAndTheLossOfThePlainPasses) {
    constexpr std::int64_t Length = 4 * MiB + 1000;
    const std::vector<std::int32_t> unevenSizes = {32768, 5000, 512};
    const struct {
        const char* name;
        Bad bad;
        std::vector<std::int32_t> sizes;
    } cases[] = {
        {"NoDamage", {}, DefaultSizes},
        {"OneSector", {{1 * MiB + 7 * 512, 512}}, DefaultSizes},
        {"StretchAtTheStart", {{0, 300 * KiB}}, DefaultSizes},
        {"StretchInTheMiddle", {{1 * MiB + 100, 700 * KiB}}, DefaultSizes},
        {"StretchAtTheEnd", {{Length - 600 * KiB, 600 * KiB}}, DefaultSizes},
        {"ManyStretches",
         {{40 * KiB, 1},
          {300 * KiB, 200 * KiB},
          {560 * KiB, 10},
          {2 * MiB, 64 * KiB + 3},
          {2 * MiB + 200 * KiB, 900 * KiB},
          {Length - 700, 100}},
         DefaultSizes},
        {"ManyStretchesUnevenSizes",
         {{40 * KiB, 1}, {300 * KiB, 200 * KiB}, {2 * MiB + 200 * KiB, 900 * KiB}},
         unevenSizes},
    };
    WriteBytes(source, Pattern(Length));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, c.bad);
        if (!disk.SkipReason().empty())
            GTEST_SKIP() << disk.SkipReason();
        const std::string plain = dir.Path("plain");
        const std::string skipped = dir.Path("skipped");
        std::filesystem::remove(plain);
        std::filesystem::remove(skipped);
        const auto plainHost =
            RunJob(disk.DiskPath(), plain, c.sizes, {.emptyDestination = true}, LocalFileSystem());
        const std::size_t plainReads = disk.ReadStats().log.size();

        const auto host =
            RunJob(disk.DiskPath(), skipped, c.sizes,
                   {.emptyDestination = true, .skipDamaged = true}, LocalFileSystem());

        EXPECT_EQ(host->log.back(), plainHost->log.back());
        EXPECT_TRUE(ReadBytes(skipped) == ReadBytes(plain));
        ExpectFiguresAgreeWithTheLog(*plainHost, Length);
        ExpectFiguresAgreeWithTheLog(*host, Length);
        const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
        const ReadLogFigures plainFigures = FiguresOf({log.begin(), log.begin() + plainReads});
        const ReadLogFigures figures = FiguresOf({log.begin() + plainReads, log.end()});
        EXPECT_LE(figures.failed, plainFigures.failed);
        EXPECT_LE(figures.failedBeforeComplete, plainFigures.failedBeforeComplete);
    }
}

// A damaged stretch of 2 MiB in 16 MiB: the plain first pass fails 64 blocks inside it
// before it reads on. Skipping leaves it after a few failed reads, finds its far edge from
// the other side, and reads the rest of the source before any piece inside the stretch. Each
// piece of the stretch is then tried once at the last size, as the plain last pass tries it.
TEST_F(SkipDamagedTest, ALongStretchCostsAFewFailedReadsBeforeTheReadableDataIsOut) {
    constexpr std::int64_t Length = 16 * MiB;
    constexpr FaultyDiskMount::Range Stretch = {6 * MiB, 2 * MiB};
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, {Stretch});
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();

    const auto host = RunJob(disk.DiskPath(), dir.Path("copy"), DefaultSizes,
                             {.emptyDestination = true, .skipDamaged = true}, LocalFileSystem());

    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    const ReadLogFigures figures = FiguresOf(log);
    EXPECT_LE(figures.failedBeforeComplete, 20) << "the plain passes fail 64 reads here";
    const auto failedPieces = std::count_if(
        log.begin(), log.end(), [](const auto& read) { return !read.ok && read.length == 512; });
    EXPECT_EQ(failedPieces, Stretch.length / 512);
    EXPECT_LE(figures.failed - failedPieces, 32) << "the plain first pass fails 64 blocks here";
    EXPECT_EQ(host->log.back(), "77|2,097,152|12.50%|");
}

// Stopped in each phase and run again over the same destination and map: the second job
// starts in the phase the first stopped in, never reads what the first copied, and ends
// with the destination and the loss of a job that ran through.
TEST_F(SkipDamagedTest, AStoppedJobResumesInThePhaseItStoppedIn) {
    constexpr std::int64_t Length = 3 * MiB;
    const Bad bad = {{1 * MiB + 300, 600 * KiB}, {2 * MiB + 5000, 1}};
    const JobSettings Fresh = {.emptyDestination = true, .rescueMap = true, .skipDamaged = true};
    const JobSettings Resume = {.rescueMap = true, .skipDamaged = true};
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, bad);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const std::string reference = dir.Path("reference");
    const auto referenceHost =
        RunJob(disk.DiskPath(), reference, DefaultSizes,
               {.emptyDestination = true, .skipDamaged = true}, LocalFileSystem());

    // Block 33 is the first to fail; the copying skips 64 KiB past it, to 1 MiB + 96 KiB.
    constexpr std::int64_t LandingOfTheFirstSkip = 1 * MiB + 96 * KiB;
    const struct {
        const char* name;
        StopPoint stop;
        std::string resumedKind;  // the first pass of the second job
        std::int64_t copyingFrom; // where the saved map says the copying goes on; -1: any
    } cases[] = {
        {"CancelledWhileCopying", {1, 20, false}, "Phase CopyingAhead", 20 * 32 * KiB},
        {"CancelledRightAfterASkip", {1, 33, false}, "Phase CopyingAhead", LandingOfTheFirstSkip},
        {"ClosedRightAfterASkip", {1, 33, true}, "Phase CopyingAhead", LandingOfTheFirstSkip},
        {"ClosedWhileSweeping", {2, 3, true}, "Phase Sweeping", -1},
        {"CancelledWhileTrimming", {3, 2, false}, "Phase Trimming", -1},
        {"CancelledWhileScraping", {4, 10, false}, "Phase Scraping", -1},
    };
    const std::string destination = dir.Path("destination");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MapFileRead stopped =
            RunStoppedJob(disk.DiskPath(), destination, DefaultSizes, Fresh, c.stop, Length);
        ASSERT_EQ(stopped.state, MapFileState::Read);
        const std::vector<ByteRange> copied = CopiedRanges(*stopped.map);
        if (c.copyingFrom >= 0) {
            EXPECT_EQ(stopped.map->Progress(), (MapProgress{c.copyingFrom, MapPhase::Copying, 1}));
        }

        const std::size_t readsBefore = disk.ReadStats().log.size();
        const auto second =
            RunJob(disk.DiskPath(), destination, DefaultSizes, Resume, LocalFileSystem());

        const auto kind = std::find_if(second->events.begin(), second->events.end(),
                                       [](const std::string& e) { return e.starts_with("Phase"); });
        ASSERT_NE(kind, second->events.end());
        EXPECT_EQ(*kind, c.resumedKind);
        EXPECT_EQ(second->log.back(), referenceHost->log.back());
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
        EXPECT_EQ(ReadsOfCopiedBytes(disk, readsBefore, copied), std::vector<std::string>{});
    }
}

// A worn stretch where most sectors fail holds a few readable islands, the last near its
// end. Scraping finds every island after a small part of the stretch's failing reads, and
// fails no more reads in all than reading it in file order would.
TEST_F(SkipDamagedTest, ReadableIslandsInAWornStretchComeOutEarly) {
    constexpr std::int64_t Length = 4 * MiB;
    constexpr ByteRange Stretch = {1 * MiB, 1 * MiB};
    const std::int64_t islands[] = {37, 100, 101, 200, 250}; // 4 KiB cells of the stretch
    Bad bad;
    std::int64_t from = Stretch.start;
    for (std::int64_t island : islands) {
        const std::int64_t start = Stretch.start + island * 4 * KiB;
        if (start > from)
            bad.push_back({from, start - from});
        from = start + 4 * KiB;
    }
    bad.push_back({from, Stretch.End() - from});
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, bad);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const PlainAndSkipped runs = RunPlainThenSkipping(disk);

    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    const auto plainEnd = log.begin() + static_cast<std::ptrdiff_t>(runs.plainReads);
    const ReadLogFigures plain = FiguresOf({log.begin(), plainEnd});
    const ReadLogFigures skipped = FiguresOf({plainEnd, log.end()});
    const std::int64_t badSectors = (Stretch.length - 5 * 4 * KiB) / 512;
    EXPECT_LE(skipped.failedBeforeComplete, badSectors / 5) << "in file order: about 1,950";
    EXPECT_LE(skipped.failed, plain.failed);
    EXPECT_LE(skipped.failed - badSectors, 32) << "failed blocks before the scraping";
    EXPECT_EQ(runs.skipped->log.back(), runs.plain->log.back());
    EXPECT_TRUE(ReadBytes(dir.Path("skipped")) == ReadBytes(dir.Path("plain")));
}

// A zone that reads at a five-hundredth of the source's rate is left after a few of its
// reads and read after every other readable byte, including those around a bad sector;
// the window hears of it while it waits, the log names the pass that reads it, and the copy
// is the one of the plain passes.
TEST_F(SkipDamagedTest, ASlowZoneIsReadAfterEverythingElse) {
    constexpr std::int64_t Length = 4 * MiB;
    constexpr ByteRange Zone = {1 * MiB, 512 * KiB};
    const Bad bad = {{3 * MiB + 512, 512}};
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, bad,
                         {{Zone.start, Zone.length, std::chrono::milliseconds(0), 512 * KiB}});
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const auto [plainHost, host, plainReads] = RunPlainThenSkipping(disk);

    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    const auto zoneReads =
        std::count_if(log.begin() + static_cast<std::ptrdiff_t>(plainReads), log.end(),
                      [&](const auto& r) { return Touches(r, Zone); });
    // Each block of the zone is read once, besides those read ahead as the job came into the
    // zone, from each side, and dropped when it left.
    const auto readAhead = 2 * static_cast<std::int64_t>(InFlightReader::MostReadsInFlight - 1);
    EXPECT_LE(zoneReads, Zone.length / (32 * KiB) + readAhead);
    EXPECT_LE(ReadsInsideBeforeTheRestIsOut(log, plainReads, Zone), 8 + readAhead);
    EXPECT_NE(std::ranges::find(host->log, "127|1||"), host->log.end());
    EXPECT_NE(std::ranges::find(host->events, "Phase ReadingSlowAreas"), host->events.end());
    ASSERT_FALSE(host->slowAreasPending.empty());
    EXPECT_EQ(host->slowAreasPending.front(), 1);
    EXPECT_EQ(host->slowAreasPending.back(), 0);
    EXPECT_EQ(host->log.back(), plainHost->log.back());
    EXPECT_TRUE(ReadBytes(dir.Path("skipped")) == ReadBytes(dir.Path("plain")));
}

// Slowness that is not a zone leaves the order alone: a source slow everywhere sets its own
// usual rate, and one slow read among fast ones is a hiccup.
TEST_F(SkipDamagedTest, SlownessThatIsNoZoneIsReadInOrder) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        std::int64_t length;
        FaultyDiskMount::SlowRange slow;
    } cases[] = {
        {"SlowEverywhere", 512 * KiB, {0, 512 * KiB, milliseconds(0), 512 * KiB}},
        {"OneSlowRead", 2 * MiB, {1 * MiB, 32 * KiB, milliseconds(300), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(source, Pattern(static_cast<std::size_t>(c.length)));
        FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo, {}, {c.slow});
        if (!disk.SkipReason().empty())
            GTEST_SKIP() << disk.SkipReason();

        const auto host =
            RunJob(disk.DiskPath(), dir.Path("copy"), DefaultSizes,
                   {.emptyDestination = true, .skipDamaged = true}, LocalFileSystem());

        const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
        EXPECT_EQ(log.size(), static_cast<std::size_t>(c.length / (32 * KiB)));
        EXPECT_TRUE(std::ranges::is_sorted(log, {}, &FaultyDiskMount::ServerRead::offset));
        EXPECT_EQ(host->slowAreasPending, std::vector<std::int64_t>{});
        EXPECT_TRUE(ReadBytes(dir.Path("copy")) == Pattern(static_cast<std::size_t>(c.length)));
    }
}

// Stopped after the copying has left the slow zone behind, the job is resumed from its map,
// which knows nothing of slowness: the zone is still read after the damage is dealt with.
TEST_F(SkipDamagedTest, SlowAreasPendingAtAStopAreReadLastAfterTheResume) {
    constexpr std::int64_t Length = 4 * MiB;
    constexpr ByteRange Zone = {1 * MiB, 512 * KiB};
    constexpr ByteRange BadSector = {3 * MiB + 512, 512};
    WriteBytes(source, Pattern(Length));
    FaultyDiskMount disk(source, FaultyDiskMount::Caching::DirectIo,
                         {{BadSector.start, BadSector.length}},
                         {{Zone.start, Zone.length, std::chrono::milliseconds(0), 512 * KiB}});
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const std::string reference = dir.Path("reference");
    RunJob(disk.DiskPath(), reference, DefaultSizes, {.emptyDestination = true}, LocalFileSystem());

    // Block 60 lies at 1 MiB + 864 KiB, beyond the zone's last skip.
    const std::string destination = dir.Path("destination");
    const MapFileRead stopped = RunStoppedJob(
        disk.DiskPath(), destination, DefaultSizes,
        {.emptyDestination = true, .rescueMap = true, .skipDamaged = true}, {1, 60, false}, Length);
    ASSERT_EQ(stopped.state, MapFileState::Read);
    ASSERT_GT(stopped.map->Total(MapStatus::NotTried), Length - 2 * MiB);
    const std::size_t readsBefore = disk.ReadStats().log.size();

    const auto second = RunJob(disk.DiskPath(), destination, DefaultSizes,
                               {.rescueMap = true, .skipDamaged = true}, LocalFileSystem());

    const std::vector<FaultyDiskMount::ServerRead> log = disk.ReadStats().log;
    const auto firstZoneRead =
        std::find_if(log.begin() + static_cast<std::ptrdiff_t>(readsBefore), log.end(),
                     [&](const auto& r) { return Touches(r, Zone); });
    const auto lastDamageRead = std::find_if(log.rbegin(), log.rend(),
                                             [&](const auto& r) { return Touches(r, BadSector); });
    ASSERT_NE(firstZoneRead, log.end());
    EXPECT_LT(log.rend() - lastDamageRead, firstZoneRead - log.begin() + 1)
        << "the zone is read after the bad sector";
    EXPECT_EQ(second->slowAreasPending.front(), 1);
    EXPECT_NE(std::ranges::find(second->events, "Phase ReadingSlowAreas"), second->events.end());
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
}

} // namespace
