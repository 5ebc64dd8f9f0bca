/*
 * Checks two ways to build a list of byte ranges. UniteRanges takes them in any order and returns
 * a sorted union, while AppendRange grows a list in the order given.
 */
#include "filesystems/RangeUnion.h"

#include <gtest/gtest.h>

namespace {

TEST(RangeUnionTest, JoinsWhatOverlapsTouchesOrLiesWithinTheGap) {
    const struct {
        const char* name;
        std::vector<ByteRange> ranges;
        std::int64_t gap;
        std::vector<ByteRange> united;
    } cases[] = {
        {"nothing", {}, 0, {}},
        {"out of order, apart", {{100, 10}, {0, 10}}, 0, {{0, 10}, {100, 10}}},
        {"touching", {{0, 10}, {10, 5}}, 0, {{0, 15}}},
        {"overlapping and inside", {{0, 100}, {50, 10}, {90, 20}}, 0, {{0, 110}}},
        {"a gap as long as allowed", {{0, 10}, {30, 10}}, 20, {{0, 40}}},
        {"a gap one longer", {{0, 10}, {31, 10}}, 20, {{0, 10}, {31, 10}}},
        {"empty ranges dropped", {{5, 0}, {0, 3}, {7, -2}}, 0, {{0, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UniteRanges(c.ranges, c.gap), c.united);
    }
}

TEST(RangeUnionTest, AppendJoinsOnlyARangeThatGoesOnFromTheLast) {
    std::vector<ByteRange> ranges;
    // {8, 4} touches the first range, but the last one is {12, 4}, so it stays apart. The empty
    // {16, 0} adds nothing.
    for (const ByteRange block : {ByteRange{0, 4}, {4, 4}, {12, 4}, {8, 4}, {16, 0}})
        AppendRange(ranges, block);
    EXPECT_EQ(ranges, (std::vector<ByteRange>{{0, 8}, {12, 4}, {8, 4}}));
}

} // namespace
