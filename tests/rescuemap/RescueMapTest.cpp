/*
 * Checks the map that divides a source of fixed length into ranges of one status. The ranges cover
 * the source from 0 to its end without gaps, and neighbours of equal status are joined, so a given
 * state has one form and can be compared as a DescribeMap string. The tests try Mark on chosen
 * cases, on input it must refuse and against a byte model, then look at what follows from the
 * ranges: totals, the work still to do and the state after a move.
 */
#include "rescuemap/RescueMap.h"

#include "tests/rescuemap/DescribeMap.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The position in this array links a status to its count in the model's totals below, and random()
// % 5 picks from it, so its size and the fives there go together.
constexpr MapStatus AllStatuses[] = {MapStatus::NotTried, MapStatus::Failed, MapStatus::NonScraped,
                                     MapStatus::BadSector, MapStatus::Copied};

// The arguments of one call of RescueMap::Mark, kept as data so that a case can list several in
// order.
struct Mark {
    std::int64_t start;
    std::int64_t length;
    MapStatus status;
};

TEST(RescueMapTest, MarksSplitAndMergeRanges) {
    using enum MapStatus;
    // A case starts from 1000 untried bytes. In EndsInsideARange the third mark covers 150 to 350:
    // it cuts the copied range 100 to 200 down to 50 bytes, swallows the gap from 200 to 300 and
    // leaves 350 to 400 of the failed range.
    const struct {
        const char* name;
        std::vector<Mark> marks;
        const char* ranges;
    } cases[] = {
        {"Fresh", {}, "0:?1000"},
        {"Head", {{0, 100, Copied}}, "0:+100 100:?900"},
        {"Tail", {{900, 100, BadSector}}, "0:?900 900:-100"},
        {"BlocksInOrderJoin",
         {{0, 100, Copied}, {100, 100, Copied}, {200, 100, Copied}},
         "0:+300 300:?700"},
        {"InsideSplitsInThree", {{400, 100, Failed}}, "0:?400 400:*100 500:?500"},
        {"BridgeJoinsBothNeighbours",
         {{0, 100, Copied}, {200, 100, Copied}, {100, 100, Copied}},
         "0:+300 300:?700"},
        {"JoinsTheRightNeighbour",
         {{500, 100, Copied}, {400, 100, Copied}},
         "0:?400 400:+200 600:?400"},
        {"OverSeveralRanges",
         {{100, 10, Copied}, {200, 10, BadSector}, {300, 10, NonScraped}, {50, 400, Failed}},
         "0:?50 50:*400 450:?550"},
        {"EndsInsideARange",
         {{100, 100, Copied}, {300, 100, Failed}, {150, 200, BadSector}},
         "0:?100 100:+50 150:-200 350:*50 400:?600"},
        {"SameStatusChangesNothing", {{100, 100, NotTried}}, "0:?1000"},
        {"FailedBlockInAPass",
         {{0, 100, Copied}, {100, 100, Failed}, {200, 100, Copied}},
         "0:+100 100:*100 200:+100 300:?700"},
        {"Whole", {{100, 100, Failed}, {0, 1000, Copied}}, "0:+1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RescueMap map(1000);
        for (const Mark& mark : c.marks)
            EXPECT_TRUE(map.Mark(mark.start, mark.length, mark.status));
        EXPECT_EQ(DescribeMap(map), c.ranges);
    }
}

TEST(RescueMapTest, RefusesRangesOutsideTheSource) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // 995 + 10 ends at 1005, past 1000. 10 + Max does not fit in 64 bits at all, so such a pair
    // has to be refused without relying on the sum.
    const Mark refused[] = {{-1, 10, MapStatus::Copied},  {0, 0, MapStatus::Copied},
                            {10, -5, MapStatus::Copied},  {995, 10, MapStatus::Copied},
                            {1000, 1, MapStatus::Copied}, {10, Max, MapStatus::Copied},
                            {Max, 1, MapStatus::Copied}};
    RescueMap map(1000);
    // Gives the map three ranges, so that a refused mark which still changed something would show.
    map.Mark(100, 100, MapStatus::Failed);
    for (const Mark& mark : refused) {
        EXPECT_FALSE(map.Mark(mark.start, mark.length, mark.status)) << mark.start;
        EXPECT_EQ(DescribeMap(map), "0:?100 100:*100 200:?800");
    }
    RescueMap empty(0);
    // A map of length 0 has no range at all, rather than one of size 0, and no mark fits in it.
    EXPECT_FALSE(empty.Mark(0, 1, MapStatus::Copied));
    EXPECT_EQ(empty.RangeCount(), 0u);
    EXPECT_EQ(empty.Total(MapStatus::NotTried), 0);
}

// Random marks, and runs of them in file order and backwards as passes make them, checked
// after each against a map kept byte by byte.
TEST(RescueMapTest, AgreesWithAByteByByteModel) {
    constexpr std::int64_t Length = 257;
    // The fixed seed gives the same sequence on each run, so a failing step can be found again by
    // its number.
    std::mt19937 random(14);
    RescueMap map(Length);
    std::vector<MapStatus> model(Length, MapStatus::NotTried);
    std::int64_t previousStart = 0;
    std::int64_t previousEnd = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::int64_t length = 1 + static_cast<std::int64_t>(random() % 9);
        std::int64_t start = static_cast<std::int64_t>(random() % Length);
        // Out of 100 steps the first 40 go forwards from the end of the last mark and the next 20
        // backwards from its start; the rest keep the random start. A forwards step that finds
        // itself at the end of the source goes backwards instead if there is room.
        if (step % 100 < 40 && previousEnd < Length)
            start = previousEnd; // forwards
        else if (step % 100 < 60 && previousStart >= length)
            start = previousStart - length; // backwards
        const MapStatus status = AllStatuses[random() % 5];
        // start is 0 or more and length at least 1, so just the end can lie outside: 250 + 9 = 259
        // is refused for 257 bytes.
        const bool fits = start + length <= Length;
        ASSERT_EQ(map.Mark(start, length, status), fits);
        if (fits)
            std::fill_n(model.begin() + start, length, status);
        // After a refusal the next forwards step starts again at 0.
        previousStart = fits ? start : 0;
        previousEnd = fits ? start + length : 0;

        std::string expected;
        std::array<std::int64_t, 5> totals{};
        for (std::int64_t i = 0; i < Length; ++i) {
            if (i == 0 || model[i] != model[i - 1]) {
                std::int64_t end = i;
                while (end < Length && model[end] == model[i])
                    ++end;
                expected += (expected.empty() ? "" : " ") + std::to_string(i) + ':' +
                            static_cast<char>(model[i]) + std::to_string(end - i);
            }
            for (std::size_t s = 0; s < 5; ++s)
                totals[s] += model[i] == AllStatuses[s];
        }
        ASSERT_EQ(DescribeMap(map), expected) << "after step " << step;
        const std::int64_t probe = static_cast<std::int64_t>(random() % Length);
        // The range returned must hold the probe between its start, included, and its end,
        // excluded.
        const MapRange holding = map.RangeAt(probe);
        ASSERT_EQ(holding.status, model[probe]) << "at " << probe << " after step " << step;
        ASSERT_TRUE(holding.start <= probe && probe < holding.End()) << "at " << probe;
        for (std::size_t s = 0; s < 5; ++s)
            ASSERT_EQ(map.Total(AllStatuses[s]), totals[s]) << static_cast<char>(AllStatuses[s]);
    }
}

TEST(RescueMapTest, APassInOrderKeepsOneRangePerRunOfBlocks) {
    // 32 KiB blocks over 3 GiB, every thousandth failing: memory follows the failures.
    constexpr std::int64_t Block = 32768;
    constexpr std::int64_t Blocks = 98304;
    RescueMap map(Blocks * Block);
    for (std::int64_t i = 0; i < Blocks; ++i)
        map.Mark(i * Block, Block, i % 1000 == 999 ? MapStatus::Failed : MapStatus::Copied);
    // Blocks 999, 1999 and so on up to 97999 fail, 98 in number. Each ends a copied run, which
    // makes 196 ranges, and the 304 copied blocks after the last one add one more: 197.
    EXPECT_EQ(map.RangeCount(), 2u * 98 + 1);
    EXPECT_EQ(map.Total(MapStatus::Failed), 98 * Block);
    EXPECT_EQ(map.Total(MapStatus::Copied), (Blocks - 98) * Block);
    EXPECT_EQ(map.Total(MapStatus::NotTried), 0);
}

TEST(RescueMapTest, RangesToDoJoinEverythingNotCopied) {
    RescueMap map(40);
    map.Mark(0, 10, MapStatus::Copied);
    map.Mark(15, 5, MapStatus::Failed);
    map.Mark(20, 5, MapStatus::Copied);
    map.Mark(25, 5, MapStatus::BadSector);
    map.Mark(30, 5, MapStatus::NonScraped);
    // Untried 10 to 15 and failed 15 to 20 become one range of 10 bytes; bad, non-scraped and
    // untried bytes from 25 to 40 become one of 15.
    EXPECT_EQ(map.RangesToDo(), (std::vector<ByteRange>{{10, 10}, {25, 15}}));
    map.Mark(0, 40, MapStatus::Copied);
    EXPECT_TRUE(map.RangesToDo().empty());
}

TEST(RescueMapTest, ProgressStaysInsideTheSource) {
    RescueMap map(100);
    // A position equal to the length is allowed; 101 and -1 lie outside, and passes count from 1.
    // Refused calls leave the progress as it was, which the last check shows.
    EXPECT_TRUE(map.SetProgress({100, MapPhase::Trimming, 2}));
    EXPECT_FALSE(map.SetProgress({101, MapPhase::Copying, 1}));
    EXPECT_FALSE(map.SetProgress({-1, MapPhase::Copying, 1}));
    EXPECT_FALSE(map.SetProgress({0, MapPhase::Copying, 0}));
    EXPECT_EQ(map.Progress(), (MapProgress{100, MapPhase::Trimming, 2}));
}

TEST(RescueMapTest, AMovedMapGoesOnAndLeavesAnEmptyOne) {
    RescueMap first(100);
    first.Mark(0, 10, MapStatus::Copied);
    RescueMap second = std::move(first);
    // The new mark joins the range that was moved, so 0 to 10 and 10 to 20 come out as 0:+20.
    EXPECT_TRUE(second.Mark(10, 10, MapStatus::Copied));
    EXPECT_EQ(DescribeMap(second), "0:+20 20:?80");
    EXPECT_EQ(first.Length(), 0); // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_EQ(first.RangeCount(), 0u);
    // An emptied map can be assigned to and then marked again.
    first = std::move(second);
    EXPECT_TRUE(first.Mark(20, 10, MapStatus::Copied));
    EXPECT_EQ(DescribeMap(first), "0:+30 30:?70");
}

} // namespace
