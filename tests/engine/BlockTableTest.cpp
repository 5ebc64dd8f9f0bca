#include "engine/BlockTable.h"

#include "tests/engine/ReferenceBlockTable.h"

#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace {

using Blocks = std::vector<std::pair<std::int64_t, std::int64_t>>; // position, length

Blocks Contents(const BlockTable& table) {
    Blocks blocks;
    for (std::int64_t i = 0; i < table.BlockCount(); ++i)
        blocks.emplace_back(table.BlockStart(i), table.BlockLength(i));
    return blocks;
}

TEST(DivideFileTest, CutsTheWholeFileFromItsStart) {
    struct Case {
        const char* name;
        std::int64_t fileLength, blockSize;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"Empty", 0, 512, {}},
        {"ShorterThanBlock", 100, 512, {{1, 100}}},
        {"ExactMultiple", 1024, 512, {{1, 512}, {513, 512}}},
        {"OneByteOver", 1025, 512, {{1, 512}, {513, 512}, {1025, 1}}},
        {"WorkedExample",
         100000,
         32768,
         {{1, 32768}, {32769, 32768}, {65537, 32768}, {98305, 1696}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable table;
        table.DivideFile(c.fileLength, c.blockSize);
        EXPECT_EQ(Contents(table), c.expected);
        EXPECT_EQ(table.BlockSize(), c.blockSize);
    }
}

// What an earlier job left: each range is cut from its own start, as later passes cut.
TEST(DivideRangesTest, CutsEachRangeOnItsOwnAndLeavesOutWhatBreaksTheOrder) {
    struct Case {
        const char* name;
        std::vector<SourceRange> ranges;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"None", {}, {}},
        {"TwoRanges", {{1, 1000}, {5001, 100}}, {{1, 512}, {513, 488}, {5001, 100}}},
        {"TouchingRanges", {{1, 700}, {701, 700}}, {{1, 512}, {513, 188}, {701, 512}, {1213, 188}}},
        {"EmptyOverlappingOrBeforeTheFile",
         {{0, 10}, {11, 0}, {20, 10}, {25, 10}, {40, 5}},
         {{20, 10}, {40, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable table;
        table.DivideRanges(c.ranges, 512);
        EXPECT_EQ(Contents(table), c.expected);
        EXPECT_EQ(table.BlockSize(), 512);
    }

    // The next pass goes on from there as from any other division.
    BlockTable table;
    table.DivideRanges({{1, 1000}, {5001, 100}}, 512);
    table.MarkDone(0);
    table.SplitPendingBlocks(256);
    EXPECT_EQ(Contents(table), (Blocks{{513, 256}, {769, 232}, {5001, 100}}));
}

TEST(SplitPendingBlocksTest, CutsEachPendingBlockOnItsOwn) {
    struct Case {
        const char* name;
        std::int64_t fileLength, firstSize;
        std::vector<std::int64_t> done;
        std::int64_t newSize;
        Blocks expected;
    };
    const std::vector<Case> cases = {
        {"PendingBlockTo8K",
         100000,
         32768,
         {0, 2, 3},
         8192,
         {{32769, 8192}, {40961, 8192}, {49153, 8192}, {57345, 8192}}},
        {"ShortLastBlockTo512",
         100000,
         32768,
         {0, 1, 2},
         512,
         {{98305, 512}, {98817, 512}, {99329, 512}, {99841, 160}}},
        {"NotADivisor",
         32768,
         32768,
         {},
         5000,
         {{1, 5000},
          {5001, 5000},
          {10001, 5000},
          {15001, 5000},
          {20001, 5000},
          {25001, 5000},
          {30001, 2768}}},
        {"AllDone", 1024, 512, {0, 1}, 512, {}},
        {"SameSizeKeepsPendingBlocks", 2048, 512, {1, 2}, 512, {{1, 512}, {1537, 512}}},
        {"LargerSizeKeepsPendingBlocks",
         2048,
         512,
         {1},
         4096,
         {{1, 512}, {1025, 512}, {1537, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable table;
        table.DivideFile(c.fileLength, c.firstSize);
        for (std::int64_t index : c.done)
            table.MarkDone(index);
        table.SplitPendingBlocks(c.newSize);
        EXPECT_EQ(Contents(table), c.expected);
        EXPECT_EQ(table.BlockSize(), c.newSize);
    }
}

TEST(SplitPendingBlocksTest, AdjacentPendingBlocksAreNotJoined) {
    BlockTable table;
    table.DivideFile(65536, 32768);
    table.SplitPendingBlocks(5000);
    ASSERT_EQ(table.BlockCount(), 14);
    EXPECT_EQ(table.BlockStart(6), 30001);
    EXPECT_EQ(table.BlockLength(6), 2768);
    EXPECT_EQ(table.BlockStart(7), 32769);
}

TEST(BlockTableTest, MarkDoneZeroesOnlyThatBlock) {
    BlockTable table;
    table.DivideFile(3 * 512, 512);
    table.MarkDone(1);
    EXPECT_EQ(Contents(table), (Blocks{{1, 512}, {513, 0}, {1025, 512}}));
}

TEST(BlockTableTest, BlocksMarkedInAnyOrderStayDone) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 50; ++round) {
        BlockTable table;
        ReferenceBlockTable reference;
        table.DivideFile(64 * 512 + 100, 512);
        reference.DivideFile(64 * 512 + 100, 512);
        for (int mark = 0; mark < 40; ++mark) { // some twice, some never
            const auto index = static_cast<std::int64_t>(random() % 65);
            table.MarkDone(index);
            reference.length[static_cast<std::size_t>(index)] = 0;
        }
        table.SplitPendingBlocks(100);
        reference.SplitPendingBlocks(100);
        Blocks expected;
        for (std::size_t i = 0; i < reference.start.size(); ++i)
            expected.emplace_back(reference.start[i], reference.length[i]);
        ASSERT_EQ(Contents(table), expected) << "round " << round;
    }
}

// Random files, sizes and failures: the compact table must hold exactly what the
// plain one-entry-per-block table holds after every division.
TEST(BlockTableTest, AgreesWithThePlainTableOnRandomJobs) {
    std::mt19937_64 random(20261215);
    const std::vector<std::int64_t> sizes = {1, 3, 7, 512, 1000, 2048, 5000, 8192, 32768};
    for (int job = 0; job < 300; ++job) {
        const std::int64_t fileLength =
            std::uniform_int_distribution<std::int64_t>(0, 200000)(random);
        const double failRate = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        std::int64_t size = sizes[random() % sizes.size()];
        BlockTable table;
        ReferenceBlockTable reference;
        table.DivideFile(fileLength, size);
        reference.DivideFile(fileLength, size);
        for (int pass = 0; pass < 4; ++pass) {
            ASSERT_EQ(table.BlockCount(), static_cast<std::int64_t>(reference.start.size()));
            for (std::size_t i = 0; i < reference.start.size(); ++i) {
                const auto index = static_cast<std::int64_t>(i);
                ASSERT_EQ(table.BlockStart(index), reference.start[i]) << "job " << job;
                ASSERT_EQ(table.BlockLength(index), reference.length[i]) << "job " << job;
                if (std::bernoulli_distribution(1.0 - failRate)(random)) {
                    table.MarkDone(index);
                    reference.length[i] = 0;
                }
            }
            size = sizes[random() % sizes.size()];
            table.SplitPendingBlocks(size);
            reference.SplitPendingBlocks(size);
        }
    }
}

} // namespace
