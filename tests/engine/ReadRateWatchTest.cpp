// Telling a slow zone from the hiccups of a healthy source, and remembering where the job met
// one.

#include "engine/ReadRateWatch.h"

#include "engine/SlowReads.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
// Full-size read for the cases below. The same 64 ms that marks a slow zone at this size causes no
// skip when the read is only 4096 bytes.
constexpr std::int64_t Block = 32 * 1024;

// A run of reads of the same size and time.
struct Reads {
    int count;
    std::int64_t bytes;
    ReadRateWatch::Duration took;
};

// Which reads of the runs, counted from 0, the watch skips after.
std::vector<int> SkipsAfter(const std::vector<Reads>& runs) {
    // One watch takes every run in turn, so the rates of earlier runs are what later ones are
    // judged against.
    ReadRateWatch watch;
    std::vector<int> skips;
    int read = 0;
    for (const Reads& run : runs) {
        // The read number goes up here and does not restart with a run: after 20 fast reads, the
        // first slow one is 20.
        for (int i = 0; i < run.count; ++i, ++read) {
            if (watch.SkipAfter(run.bytes, run.took))
                skips.push_back(read);
        }
    }
    return skips;
}

TEST(ReadRateWatchTest, SkipsOnlyInsideAZoneFarSlowerThanTheUsualRate) {
    // 32 KiB in 200 us is 160 MB/s; in 64 ms, 0.5 MB/s.
    const struct {
        const char* name;
        std::vector<Reads> runs;
        // The first slow read is not skipped after, since it may be a hiccup: with slow reads 20
        // to 23, the skips are 21, 22 and 23.
        std::vector<int> skips;
    } cases[] = {
        {"Healthy", {{40, Block, 200us}}, {}},
        {"ASlowZoneFromItsSecondRead",
         {{20, Block, 200us}, {4, Block, 64ms}, {3, Block, 200us}},
         {21, 22, 23}},
        {"OneSlowReadAmongFastOnes",
         {{20, Block, 200us}, {1, Block, 500ms}, {20, Block, 200us}},
         {}},
        {"SlowReadsThatNeverFollowEachOther",
         {{20, Block, 200us}, {1, Block, 64ms}, {1, Block, 200us}, {1, Block, 64ms}},
         {}},
        {"SlowEverywhere", {{40, Block, 64ms}}, {}},
        {"SlowZoneBeforeEnoughRatesAreKnown", {{5, Block, 200us}, {4, Block, 64ms}}, {}},
        {"SmallReadsSayNothing", {{20, Block, 200us}, {10, 4096, 64ms}}, {}},
        {"ATenthOfTheRateButAboveTheFloor", {{20, Block, 10us}, {10, Block, 10ms}}, {}},
        {"BelowTheFloorButNotATenth", {{20, Block, 50ms}, {10, Block, 64ms}}, {}},
        {"TheZoneDoesNotLowerTheMedian",
         {{10, Block, 200us}, {60, Block, 64ms}},
         [] {
             std::vector<int> all;
             // Ten fast reads, then slow ones from 10 to 69. They outnumber the fast six to one,
             // so if they counted towards the usual rate, the skips would stop before 69.
             for (int read = 11; read < 70; ++read)
                 all.push_back(read);
             return all;
         }()},
        {"AnInstantReadIsFast", {{20, Block, 0us}, {2, Block, 64ms}}, {21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SkipsAfter(c.runs), c.skips);
    }
}

TEST(SlowReadsTest, JoinsTouchingBlocksAndAnswersForEveryByte) {
    SlowReads reads;
    reads.Add({100, 10});
    reads.Add({130, 10});
    reads.Add({110, 5}); // touches the first
    reads.Add({0, 0});   // nothing
    // The blocks added so far leave bytes 100 to 114 and 130 to 139. A range with both ends held
    // but a gap inside, such as 110+25, is not covered; an empty range is.
    const struct {
        ByteRange range;
        bool covered;
    } cases[] = {
        {{100, 15}, true}, {{99, 2}, false},   {{114, 1}, true},  {{115, 1}, false},
        {{130, 10}, true}, {{110, 25}, false}, {{140, 1}, false}, {{50, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.start) + "+" + std::to_string(c.range.length));
        EXPECT_EQ(reads.Covers(c.range), c.covered);
    }
    EXPECT_TRUE(reads.Holds(139));
    EXPECT_FALSE(reads.Holds(125));

    // A block over both joins them.
    reads.Add({112, 20});
    // Bytes 112 to 131 overlap the end of one stretch and the start of the other, leaving 100 to
    // 139 whole.
    EXPECT_TRUE(reads.Covers({100, 40}));
}

} // namespace
