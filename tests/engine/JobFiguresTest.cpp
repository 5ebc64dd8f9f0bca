// A job's figures as the meter draws them from a map and the times of its reads, on a clock
// of the test's own: the rate over the last seconds, and the time left from the good and the
// failing reads.
#include "engine/FiguresMeter.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Clock = FiguresMeter::Clock;
constexpr std::int64_t KiB = 1024;

TEST(RateMeterTest, AveragesTheLastSecondsAndKnowsNothingWithoutASecondOfThem) {
    const RateMeter::Clock::time_point start{};
    RateMeter meter(5s);
    meter.Restart(start, 0);
    meter.Sample(start + 500ms, 500);
    EXPECT_FALSE(meter.BytesPerSecond()) << "half a second is no basis";

    // 1,000 bytes a second for ten seconds, then nothing for three: the rate covers the last
    // five seconds only.
    for (int tenth = 6; tenth <= 100; ++tenth)
        meter.Sample(start + tenth * 100ms, tenth * 100);
    ASSERT_TRUE(meter.BytesPerSecond());
    EXPECT_NEAR(*meter.BytesPerSecond(), 1000.0, 1.0);
    for (int tenth = 101; tenth <= 130; ++tenth)
        meter.Sample(start + tenth * 100ms, 10000);
    EXPECT_NEAR(*meter.BytesPerSecond(), 2000.0 / 5.0, 50.0);

    meter.Restart(start + 14s, 10000);
    EXPECT_FALSE(meter.BytesPerSecond()) << "a restart forgets the rate";
}

// A meter and the map it is read with, fed block by block on the test's clock.
class FiguresMeterTest : public testing::Test {
protected:
    static constexpr std::int64_t LastSize = 512;

    FiguresMeterTest() {
        meter.Start(LastSize, now);
        meter.PassBegun(1000, FiguresMeter::PassReads::Untried, now);
    }

    // count blocks of length from offset, each taking `each`; marked copied or failed.
    void Read(std::int64_t offset, std::int64_t length, int count, Clock::duration each,
              bool copied) {
        for (int block = 0; block < count; ++block) {
            now += each;
            const ByteRange range{offset + block * length, length};
            map.Mark(range.start, range.length, copied ? MapStatus::Copied : MapStatus::BadSector);
            meter.BlockDone(++blockNumber, range, copied, now);
        }
    }

    RescueMap map{1024 * KiB};
    FiguresMeter meter;
    Clock::time_point now{};
    std::int64_t blockNumber = 0; // of the pass under way
};

TEST_F(FiguresMeterTest, TheBytesAreTheMapsAndTheTimeLeftAddsAFailingReadPerPieceOfDamage) {
    // 16 good reads of 4 KiB at 10 ms (409,600 B/s), 16 failing sectors at 100 ms.
    Read(0, 4 * KiB, 16, 10ms, true);
    Read(64 * KiB, LastSize, 16, 100ms, false);
    // Not tried between two failed areas: damaged too, 16 pieces; failed at a larger size:
    // 32 pieces; the rest not tried after the damage, read at the good rate.
    map.Mark(80 * KiB, 16 * KiB, MapStatus::Failed);

    const JobFigures figures = meter.Figures(map, now);
    EXPECT_EQ(figures.sourceLength, 1024 * KiB);
    EXPECT_EQ(figures.copied, 64 * KiB);
    EXPECT_EQ(figures.unreadable, 24 * KiB);
    EXPECT_EQ(figures.notTried, 8 * KiB + 928 * KiB);
    EXPECT_EQ(figures.passBlocksDone, 32);
    EXPECT_EQ(figures.passBlocks, 1000);
    // 950,272 bytes at 409,600 B/s = 2.32 s, and 48 failing reads of 0.1 s: 7.12 s, told
    // as 20% either way.
    ASSERT_TRUE(figures.timeLeft);
    EXPECT_NEAR(figures.timeLeft->fewestSeconds, 7.12 * 0.8, 1e-6);
    EXPECT_NEAR(figures.timeLeft->mostSeconds, 7.12 * 1.2, 1e-6);
    ASSERT_TRUE(figures.rate) << "1.76 s of reads";
    EXPECT_NEAR(*figures.rate, 64.0 * KiB / 1.76, 1.0);

    // A pass that reads what failed, piece by piece: 12 of 16 pieces read well in 1 ms, 4 fail
    // in 100 ms, 412 ms for 8 KiB. The damage left, 8 KiB, takes that per byte from now on:
    // 0.412 s; the untried bytes, now with the 8 KiB beside copied bytes, 958,464 at the good
    // rate: 2.34 s.
    meter.PassBegun(48, FiguresMeter::PassReads::AllDamage, now);
    Read(80 * KiB, LastSize, 12, 1ms, true);
    Read(86 * KiB, LastSize, 4, 100ms, false);
    map.Mark(88 * KiB, 8 * KiB, MapStatus::Failed);
    const TimeLeft left = *meter.Figures(map, now).timeLeft;
    EXPECT_NEAR((left.fewestSeconds + left.mostSeconds) / 2, 0.412 + 958464.0 / 409600, 1e-6);
}

TEST_F(FiguresMeterTest, TheTimeLeftIsUnknownUntilEveryKindOfReadItNeedsWasTimed) {
    const struct {
        const char* name;
        int goodReads;
        int failedReads;
        bool damageLeft; // a failed area still to read
        bool known;
    } cases[] = {
        {"NothingTimed", 0, 0, false, false},
        {"TooFewGoodReads", FiguresMeter::LeastTimedReads - 1, 0, false, false},
        {"EnoughGoodReads", FiguresMeter::LeastTimedReads, 0, false, true},
        {"DamageLeftNoFailureTimed", FiguresMeter::LeastTimedReads, 0, true, false},
        {"DamageLeftFailuresTimed", FiguresMeter::LeastTimedReads, FiguresMeter::LeastTimedReads,
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map = RescueMap(1024 * KiB);
        meter.Start(LastSize, now);
        Read(0, 4 * KiB, c.goodReads, 10ms, true);
        Read(512 * KiB, LastSize, c.failedReads, 100ms, false);
        if (c.damageLeft)
            map.Mark(600 * KiB, 4 * KiB, MapStatus::Failed);
        EXPECT_EQ(meter.Figures(map, now).timeLeft.has_value(), c.known);
    }
}

TEST_F(FiguresMeterTest, TimeWaitedForTheSourceAndBetweenPassesIsNoRead) {
    Read(0, 4 * KiB, 16, 10ms, true);
    now += 1h; // the source was away
    meter.Resumed(now);
    Read(64 * KiB, 4 * KiB, 16, 10ms, true);
    now += 1h; // the map was saved to a slow place
    meter.PassBegun(10, FiguresMeter::PassReads::Untried, now);
    blockNumber = 0;
    Read(128 * KiB, 4 * KiB, 16, 10ms, true);
    // 832 KiB left at 409,600 B/s: 2.08 s.
    const TimeLeft left = *meter.Figures(map, now).timeLeft;
    EXPECT_NEAR((left.fewestSeconds + left.mostSeconds) / 2, 2.08, 1e-6);
    EXPECT_EQ(meter.Figures(map, now).passBlocksDone, 16);
}

// A slow zone the job skipped takes the time of the reads that found it slow, whatever the
// rate of the rest.
TEST_F(FiguresMeterTest, ASlowZoneLeftForLaterTakesTheRateOfItsSlowReads) {
    Read(0, 4 * KiB, 16, 10ms, true);
    Read(64 * KiB, 4 * KiB, 1, 100ms, true);
    meter.SlowRead({64 * KiB, 4 * KiB});
    meter.SlowAreasLeft(400 * KiB);
    // 400 KiB at 40,960 B/s: 10 s; the other 556 KiB not tried at the job's good rate, the
    // slow read with the others (68 KiB in 0.26 s).
    TimeLeft left = *meter.Figures(map, now).timeLeft;
    EXPECT_NEAR((left.fewestSeconds + left.mostSeconds) / 2, 10 + 556.0 / 68 * 0.26, 1e-6);

    meter.PassBegun(100, FiguresMeter::PassReads::Untried, now);
    Read(68 * KiB, 4 * KiB, 16, 50ms, true);
    // The pass's own reads set the rate of the rest: 492 KiB at 81,920 B/s.
    left = *meter.Figures(map, now).timeLeft;
    EXPECT_NEAR((left.fewestSeconds + left.mostSeconds) / 2, 10 + 492.0 * KiB / 81920, 1e-6);

    // The pass over the slow zones times them itself: 828 KiB at 20,480 B/s.
    meter.PassBegun(100, FiguresMeter::PassReads::SlowAreas, now);
    Read(132 * KiB, 4 * KiB, 16, 200ms, true);
    left = *meter.Figures(map, now).timeLeft;
    EXPECT_NEAR((left.fewestSeconds + left.mostSeconds) / 2, 828.0 * KiB / 20480, 1e-6);
}

// Unreadable at the end is what the job's outcome says it lost, which counts a short last
// piece whole.
TEST_F(FiguresMeterTest, AFinishedJobHasNothingLeftNoRateAndTheLossOfItsOutcome) {
    Read(0, 4 * KiB, 16, 100ms, true);
    map.Mark(1024 * KiB - 160, 160, MapStatus::BadSector);
    EXPECT_EQ(meter.Figures(map, now).unreadable, 160);
    meter.Finish(512);
    const JobFigures figures = meter.Figures(map, now);
    EXPECT_EQ(figures.unreadable, 512);
    EXPECT_TRUE(figures.finished);
    EXPECT_EQ(figures.timeLeft, TimeLeft{});
    EXPECT_FALSE(figures.rate);
}

} // namespace
