/*
 * Checks how many bytes of a span, or of a file's content, fall into lost ranges. One suite hands
 * raw ranges to LostRanges and holds its total and its pieces to the same number; the other maps
 * data runs to image addresses and counts the loss through LostBytesInWindow. Each table row
 * becomes a test of its own that builds its own LostRanges, so rows share no state and their order
 * doesn't matter.
 */
#include "filesystems/DataRuns.h"

#include "filesystems/LostRanges.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct OverlapCase {
    // Becomes the test's name suffix, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* name;
    std::vector<ByteRange> lost;
    // Start and length, not start and end: {10, 85} covers bytes 10-94, so losses at 0-14 and
    // 90-109 give 5 + 5 = 10.
    ByteRange query;
    std::int64_t expected;

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const OverlapCase& test, std::ostream* out) { *out << test.name; }
};

class LostIn : public testing::TestWithParam<OverlapCase> {};

// The lost part of a span, whatever order, overlap or nonsense the ranges came in.
TEST_P(LostIn, CountsEachLostByteOnce) {
    const LostRanges lost(GetParam().lost);
    EXPECT_EQ(lost.LostIn(GetParam().query.start, GetParam().query.length), GetParam().expected);
    std::int64_t pieces = 0;
    for (const ByteRange& piece : lost.PiecesIn(GetParam().query.start, GetParam().query.length)) {
        // An empty piece would leave the sum below unchanged, so it needs its own check.
        EXPECT_GT(piece.length, 0);
        pieces += piece.length;
    }
    EXPECT_EQ(pieces, GetParam().expected);
}

// Overlaps count once: 50-59, 0-29, 20-39 and 40-49 add up to 70 bytes but cover only 60. A range
// starting at -10 with length 15 keeps bytes 0-4. In the kMax rows start plus length exceeds 64
// bits, so ends must be clipped rather than added plainly.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LostIn,
    testing::Values(
        OverlapCase{"None", {}, {0, 100}, 0}, OverlapCase{"Inside", {{10, 20}}, {0, 100}, 20},
        OverlapCase{"PartlyBothEnds", {{0, 15}, {90, 20}}, {10, 85}, 10},
        OverlapCase{
            "UnsortedOverlappingTouching", {{50, 10}, {0, 30}, {20, 20}, {40, 10}}, {0, 100}, 60},
        OverlapCase{"EmptyAndNegativeDropped", {{5, 0}, {7, -3}, {-10, 15}}, {0, 100}, 5},
        OverlapCase{"HugeRangeClipped", {{kMax - 10, kMax}}, {kMax - 20, 100}, 10},
        OverlapCase{"QueryPastTheEnd", {{0, 10}}, {kMax - 5, kMax}, 0},
        OverlapCase{"ManyRangesOneQuery", {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}}, {1, 7}, 3}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

using Kind = DataRun::Kind;

struct RunCase {
    const char* name;
    // Each run gives its first block within the file, its first block in the file system and its
    // block count.
    std::vector<DataRun> runs;
    // In image bytes, whereas the window is in bytes of the file's runs.
    std::vector<ByteRange> lost;
    ByteRange window;
    // How far one lost byte spreads: not at all, over its unit of the given size, or over the
    // whole window.
    LossUnit unit;
    std::int64_t expected;

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const RunCase& test, std::ostream* out) { *out << test.name; }
};

class RunLoss : public testing::TestWithParam<RunCase> {};

// Block size 100, file system at image offset 1000.
TEST_P(RunLoss, CountsTheWindowsLostBytes) {
    const LostRanges lost(GetParam().lost);
    // Block n starts at 1000 + 100 * n, so block 5 lies at 1500.
    const BlockGeometry geometry{1000, 100};
    EXPECT_EQ(
        LostBytesInWindow(GetParam().runs, geometry, lost, GetParam().window, GetParam().unit),
        GetParam().expected);
}

// In the overflow row, 2^62 blocks times 100 wraps to 0 in 64 bits; a wrapped address would land
// at 1000, before the lost range, and count 0 instead of 200.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunLoss,
    testing::Values(
        // Blocks 5-7 hold bytes 0-299; the file has 250 of them, the rest is slack.
        RunCase{"SlackIsNotContent", {{0, 5, 3}}, {{1500, 1000}}, {0, 250}, LossUnit::Exact(), 250},
        RunCase{"SecondRunElsewhere",
                {{0, 5, 1}, {1, 20, 2}},
                {{3050, 100}},
                {0, 300},
                LossUnit::Exact(),
                100},
        RunCase{"SparseAndUnknownHoldNothing",
                {{0, 5, 1, Kind::Sparse}, {1, 6, 1, Kind::Unknown}, {2, 7, 1}},
                {{1500, 300}},
                {0, 300},
                LossUnit::Exact(),
                100},
        RunCase{"SkippedBytesBeforeContent",
                {{0, 5, 2}},
                {{1500, 60}},
                {50, 150},
                LossUnit::Exact(),
                10},
        RunCase{"OverlappingRunsCappedAtWindow",
                {{0, 5, 2}, {0, 5, 2}},
                {{1500, 200}},
                {0, 150},
                LossUnit::Exact(),
                150},
        RunCase{"AddressOverflowLandsPastEverything",
                {{0, std::uint64_t{1} << 62, 2}},
                {{1 << 20, kMax - (1 << 20)}},
                {0, 200},
                LossUnit::Exact(),
                200},
        RunCase{"OverlappingHugeRunsSaturate",
                {{0, 0, std::uint64_t{1} << 62}, {0, 0, std::uint64_t{1} << 62}},
                {{0, kMax}},
                {0, kMax},
                LossUnit::Exact(),
                kMax},
        RunCase{"HugeRunClipped",
                {{0, 5, ~std::uint64_t{0}}},
                {{1500, 10}},
                {0, 1000},
                LossUnit::Exact(),
                10},
        // Units of 2 blocks: one lost byte spoils bytes 200-399 of the content.
        RunCase{"CompressionUnitSpoiledWhole",
                {{0, 5, 1}, {2, 9, 1}, {3, 8, 1}},
                {{1850, 1}},
                {0, 380},
                {200},
                180},
        RunCase{"UnitsCountedOnce",
                {{0, 5, 4}},
                {{1500, 10}, {1550, 10}, {1750, 1}},
                {0, 400},
                {200},
                400},
        RunCase{
            "WholeContentAsOneUnit", {{0, 5, 4}}, {{1750, 1}}, {0, 350}, LossUnit::Whole(), 350}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

} // namespace
