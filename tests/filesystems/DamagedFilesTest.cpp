#include "filesystems/FindDamagedFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

// Bytes of one test file to lose: [from, from + length) of its content (length -1: to its
// end), plus tail bytes right after the last of them in the image (slack, or whatever
// lies there).
struct Loss {
    std::uint32_t id;
    std::int64_t from;
    std::int64_t length;
    std::int64_t tail = 0;
};

struct LossCase {
    const char* name;
    FileSystemImage (*make)(const TempDir&, const std::string&);
    std::vector<Loss> losses;
    std::size_t leastRanges = 1; // more than one: the file really lies in pieces

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const LossCase& test, std::ostream* out) { *out << test.name; }
};

std::vector<ByteRange> ImageRanges(const FileSystemImage& image, const RecordMap& records,
                                   const std::vector<Loss>& losses) {
    std::vector<ByteRange> ranges;
    for (const Loss& loss : losses) {
        const std::int64_t size = image.File(loss.id).size;
        const std::int64_t length = loss.length < 0 ? size - loss.from : loss.length;
        auto pieces = RangesOfFile(records, loss.id, loss.from, length);
        pieces.back().length += loss.tail;
        ranges.insert(ranges.end(), pieces.begin(), pieces.end());
    }
    return ranges;
}

std::map<std::string, std::int64_t> LostByPath(const std::vector<DamagedEntry>& entries) {
    std::map<std::string, std::int64_t> lost;
    for (const DamagedEntry& entry : entries) {
        lost[entry.path] = entry.bytesLost;
    }
    return lost;
}

// Lost ranges over the files' own bytes, found by their patterns: the report lists
// exactly the files hit, each with its size and the number of its bytes lost (slack past a
// file's end is not its content), and no structure.
class LostFileBytes : public testing::TestWithParam<LossCase> {};

TEST_P(LostFileBytes, ListsExactlyTheFilesHitWithTheirCounts) {
    TempDir dir;
    const FileSystemImage image = GetParam().make(dir, "image");
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    const RecordMap records = ScanRecords(image.path);
    const std::vector<ByteRange> lost = ImageRanges(image, records, GetParam().losses);
    ASSERT_GE(lost.size(), GetParam().leastRanges);
    ZeroRanges(image.path, lost);

    const DamageReport report = FindDamagedFiles(image.path, lost);

    std::map<std::string, std::int64_t> expectedLost;
    std::map<std::string, std::int64_t> expectedSize;
    for (const TestFile& file : image.files) {
        if (const auto bytes = BytesOfFileIn(records, file.id, file.size, lost); bytes > 0) {
            expectedLost[file.path] = bytes;
            expectedSize[file.path] = file.size;
        }
    }
    EXPECT_EQ(report.outcome, ScanOutcome::Done);
    EXPECT_EQ(LostByPath(report.files), expectedLost);
    for (const DamagedEntry& entry : report.files) {
        EXPECT_EQ(entry.size, expectedSize[entry.path]) << entry.path;
        EXPECT_FALSE(entry.metadataLost) << entry.path;
        EXPECT_EQ(entry.volume, 0);
    }
    EXPECT_TRUE(report.structures.empty());
    EXPECT_FALSE(report.Partial());
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, LostFileBytes,
    testing::Values(
        LossCase{"FatBlockPartAndFileEndWithSlack", MakeFat, {{1, 100, 1000}, {2, 4960, 48, 100}}},
        LossCase{"FatFileInTwoPieces", MakeFat, {{4, 0, -1}}, 2},
        LossCase{"Ext4NestedFiles", MakeExt4, {{1, 1000, 2500}, {3, 0, -1}}},
        LossCase{"Ext4FileEndWithSlack", MakeExt4, {{2, 4000, -1, 100}}},
        LossCase{"Iso9660PartsOfTwoFiles", MakeIso, {{1, 0, 2048}, {3, 30000, 12345}}},
        LossCase{
            "NtfsPartsOfThreeFiles", MakeNtfs, {{1, 4000, 5000}, {2, 5000, 8, 100}, {3, 0, -1}}}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

} // namespace
