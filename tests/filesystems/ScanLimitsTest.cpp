/*
 * Runs FindDamagedFiles on ext4 images with one limit narrowed at a time, and on an image whose
 * folders form a loop. The lost ranges are not typed in: ScanRecords finds where the files'
 * records lie, and RangesOfFile turns bytes of a file into image ranges to pass as lost. The tests
 * are skipped when MakeExt4 gives a reason instead of an image.
 */
#include "filesystems/FindDamagedFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

std::vector<std::string> PathsOf(const std::vector<DamagedEntry>& entries) {
    std::vector<std::string> paths;
    for (const DamagedEntry& entry : entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

struct LimitCase {
    const char* name;
    ScanLimits limits;
    bool cancel; // the progress callback asks to stop at once
    // The expected reasons must match exactly, so an extra reason fails the case too.
    unsigned partial;
    std::size_t filesListed;

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const LimitCase& test, std::ostream* out) { *out << test.name; }
};

class ScanLimit : public testing::TestWithParam<LimitCase> {};

// a.bin and c.bin (two folders down) are both damaged; each limit stops the scan short,
// keeps what was found, and says why the list is partial.
TEST_P(ScanLimit, StopsTheScanAndMarksTheListPartial) {
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir);
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    const RecordMap records = ScanRecords(image.path);
    // The numbers 1 and 3 are the record ids of a.bin and c.bin. Losing bytes of both lets a
    // shortened scan show by how many files it lists.
    std::vector<ByteRange> lost = RangesOfFile(records, 1, 0, 5000);
    const auto deep = RangesOfFile(records, 3, 0, 5000);
    lost.insert(lost.end(), deep.begin(), deep.end());
    int calls = 0;
    const ProgressCallback progress = [&](const ScanProgress& state) {
        ++calls;
        EXPECT_EQ(state.volumeCount, 1);
        // Returning false asks the scan to stop.
        return !GetParam().cancel;
    };

    const DamageReport report = FindDamagedFiles(image.path, lost, GetParam().limits, progress);

    EXPECT_EQ(report.partialReasons, GetParam().partial);
    EXPECT_EQ(report.files.size(), GetParam().filesListed)
        << testing::PrintToString(PathsOf(report.files));
    // Without a single call, the check inside the callback would have proved nothing.
    EXPECT_GE(calls, 1);
}

// Takes the limits in the order of the fields: files visited, entries listed, folder depth, blocks
// examined.
ScanLimits With(std::int64_t files, std::int64_t entries, std::int32_t depth, std::int64_t blocks) {
    return {files, entries, depth, blocks};
}

const ScanLimits kDefaults;

// Reaching a limit need not shorten the list: with 0 blocks to examine both files are still found,
// but the report is partial. Cancelling at the first call leaves no file listed.
INSTANTIATE_TEST_SUITE_P(
    Limits, ScanLimit,
    testing::Values(LimitCase{"None", kDefaults, false, PartialNone, 2},
                    LimitCase{"FilesVisited", With(2, 100, 64, 1 << 20), false, PartialWorkLimit,
                              1},
                    LimitCase{"Entries", With(1000, 1, 64, 1 << 20), false, PartialEntryLimit, 1},
                    LimitCase{"Depth", With(1000, 100, 1, 1 << 20), false, PartialDepthLimit, 1},
                    LimitCase{"BlocksExamined", With(1000, 100, 64, 0), false, PartialWorkLimit, 2},
                    LimitCase{"Cancelled", kDefaults, true, PartialCancelled, 0}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A folder linked into its own subfolder makes a loop; the walk reads each folder once.
TEST(ScanLimits, AFolderLoopIsWalkedOnce) {
    if (const auto tool = MissingTool({"debugfs"}); !tool.empty()) {
        GTEST_SKIP() << tool << " is missing (Debian package e2fsprogs)";
    }
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir);
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    // Linux refuses hard links to folders, so debugfs writes the entry straight into the image.
    ASSERT_TRUE(RunTool({"debugfs", "-w", "-R", "link /sub /sub/deep/loop", image.path}));
    // Id 2 is b.bin, which lies inside the loop and could be met again through /sub/deep/loop.
    const std::vector<ByteRange> lost = RangesOfFile(ScanRecords(image.path), 2, 0, 100);

    const DamageReport report = FindDamagedFiles(image.path, lost);

    // One path, and no second one by way of the loop.
    EXPECT_EQ(PathsOf(report.files), std::vector<std::string>{"/sub/b.bin"});
    EXPECT_FALSE(report.Partial());
    // Going round the loop until the depth limit would push this count up.
    EXPECT_LT(report.filesVisited, 20);
}

} // namespace
