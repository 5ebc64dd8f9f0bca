// The state of every cell of the grid map, as the details panel draws it.
#include "ui/MapBuckets.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using State = MapBuckets::State;

// A source of 100 bytes shown in 10 cells of 10 bytes each, as a string with one letter per
// cell: c copied, f failed, . not tried, r being read.
std::string Cells(const MapBuckets& map, std::int64_t cellCount) {
    std::string cells;
    for (std::int64_t cell = 0; cell < cellCount; ++cell) {
        const State state = map.CellState(cell, cellCount);
        cells += state == State::Copied      ? 'c'
                 : state == State::Failed    ? 'f'
                 : state == State::BeingRead ? 'r'
                                             : '.';
    }
    return cells;
}

TEST(MapBucketsTest, ACellShowsFailedForAnyFailedByteAndCopiedOnlyWhenAllWereCopied) {
    MapBuckets map;
    map.Reset(100);
    // Pass 1 in blocks of 32 bytes: the second block fails, the rest is copied.
    map.MarkCopied(0, 32, false);
    map.MarkFailed(32, 32);
    map.MarkCopied(64, 32, false);
    EXPECT_EQ(Cells(map, 10), "cccffffcc.");
    EXPECT_EQ(map.CopiedBytes(), 64);
    EXPECT_EQ(map.FailedBytes(), 32);

    // Pass 2 in blocks of 8: all but 40..47 read now; the last 4 bytes are still untried.
    for (const std::int64_t offset : {32, 48, 56})
        map.MarkCopied(offset, 8, true);
    map.SetBeingRead(96, 4);
    EXPECT_EQ(Cells(map, 10), "ccccfccccr");
    EXPECT_EQ(map.FailedBytes(), 8);
    EXPECT_EQ(map.CopiedBytes(), 88);
    map.SetBeingRead(0, 0);
    map.MarkCopied(96, 4, false);
    EXPECT_EQ(Cells(map, 10), "ccccfccccc");
    // Fewer cells than buckets: each covers whole buckets, and one failed byte still shows.
    EXPECT_EQ(Cells(map, 3), "cfc");
}

TEST(MapBucketsTest, HugeSourcesKeepExactCountsInAFixedNumberOfBuckets) {
    MapBuckets map;
    map.Reset(INT64_MAX);
    EXPECT_EQ(map.BucketCount(), MapBuckets::BucketLimit);
    map.MarkFailed(INT64_MAX - 512, 512);
    map.MarkCopied(0, 1, false);
    EXPECT_EQ(map.FailedBytes(), 512);
    EXPECT_EQ(map.CopiedBytes(), 1);
    const std::string cells = Cells(map, 100);
    EXPECT_EQ(cells.front(), '.') << "one byte copied of a cell is not the cell";
    EXPECT_EQ(cells.back(), 'f');
    EXPECT_EQ(cells.find('f'), 99u);
}

TEST(MapBucketsTest, OnlyTheCellsAMarkTouchedAreToBeDrawnAgain) {
    MapBuckets map;
    map.Reset(1000);
    map.TakeChangedCells(10); // everything, once after the reset
    EXPECT_GT(map.TakeChangedCells(10).first, map.TakeChangedCells(10).last) << "nothing";

    map.MarkCopied(250, 100, false);
    const MapBuckets::CellRange changed = map.TakeChangedCells(10);
    EXPECT_EQ(changed.first, 2);
    EXPECT_EQ(changed.last, 3);
    map.SetBeingRead(900, 50);
    map.SetBeingRead(0, 10); // the cell it left must be drawn again as well
    const MapBuckets::CellRange moved = map.TakeChangedCells(10);
    EXPECT_EQ(moved.first, 0);
    EXPECT_EQ(moved.last, 9);
}

} // namespace
