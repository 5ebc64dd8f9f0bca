/*
 * Checks the damage report for whole disks and for images that are cut short, of mixed format or
 * not readable as a file system. Each test builds its image in a temporary folder, derives the
 * lost ranges from where the test files' own records lie, and compares the report with those.
 * Ranges found in a single volume must be shifted before they fit a partitioned disk. Tests skip
 * when an image cannot be made, so a passing run may have covered less than the full set.
 */
#include "filesystems/FindDamagedFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// Turns offsets within a volume's own image into offsets on the disk that holds it. The vector is
// taken by value, so the caller's ranges stay as they were; lengths do not change.
std::vector<ByteRange> Shifted(std::vector<ByteRange> ranges, std::int64_t by) {
    for (ByteRange& range : ranges) {
        range.start += by;
    }
    return ranges;
}

struct TableCase {
    const char* name;
    const char* label;
    ByteRange table; // a sector of the table, lost but still holding its bytes

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const TableCase& test, std::ostream* out) { *out << test.name; }
};

class PartitionTable : public testing::TestWithParam<TableCase> {};

// Two partitions, FAT at 1 MiB and ext4 at 9 MiB: each file is named in its own volume.
TEST_P(PartitionTable, NamesTheFilesOfEachPartition) {
    if (const auto tool = MissingTool({"sfdisk"}); !tool.empty()) {
        GTEST_SKIP() << tool << " is missing (Debian package fdisk)";
    }
    TempDir dir;
    const FileSystemImage fat = MakeFat(dir);
    const FileSystemImage ext4 = MakeExt4(dir);
    if (!fat.skipReason.empty() || !ext4.skipReason.empty()) {
        GTEST_SKIP() << fat.skipReason << ext4.skipReason;
    }
    const std::string disk = dir.Path("disk.img");
    // Starts and sizes are in sectors of 512 bytes: 2048 is 1 MiB, 18432 is 9 MiB and 16384 is 8
    // MiB. The second partition ends at 17 MiB, and the last MiB of the 18 MiB disk leaves room
    // for the backup table that GPT keeps at the end.
    const std::string layout = std::string("label: ") + GetParam().label +
                               "\nstart=2048, size=16384, type=L\n"
                               "start=18432, size=16384, type=L\n";
    ASSERT_TRUE(RunTool({"truncate", "-s", "18M", disk}));
    ASSERT_TRUE(RunTool({"sfdisk", "-q", disk}, layout));
    PlaceAt(disk, 1 * kMiB, fat.path);
    PlaceAt(disk, 9 * kMiB, ext4.path);
    // The records are located in the separate volume images, where offsets count from the volume's
    // start, and then moved by the same amount the volume was when placed on the disk.
    const auto fatLost = Shifted(RangesOfFile(ScanRecords(fat.path), 1, 100, 3000), 1 * kMiB);
    const auto extLost = Shifted(RangesOfFile(ScanRecords(ext4.path), 3, 0, 70000), 9 * kMiB);
    std::vector<ByteRange> lost = fatLost;
    lost.insert(lost.end(), extLost.begin(), extLost.end());
    // Zeroing comes before the table's sector joins the list, so that sector is reported as lost
    // while its bytes remain. Wiping it too would take away the dos label's only record of where
    // the partitions lie.
    ZeroRanges(disk, lost);
    lost.push_back(GetParam().table);

    const DamageReport report = FindDamagedFiles(disk, lost);

    ASSERT_EQ(report.volumes.size(), 2u);
    EXPECT_EQ(report.volumes[0].offset, 1 * kMiB);
    EXPECT_EQ(report.volumes[1].offset, 9 * kMiB);
    for (const Volume& volume : report.volumes) {
        EXPECT_TRUE(volume.partition);
        EXPECT_EQ(volume.length, 8 * kMiB);
        EXPECT_EQ(volume.state, VolumeState::Read);
    }
    EXPECT_EQ(report.volumes[1].fileSystem, FileSystemKind::Ext4);
    ASSERT_EQ(report.files.size(), 2u);
    // The volume is an index into the report's volumes, and the path starts at that volume's own
    // root, so neither carries the partition's position. The files are expected in volume order.
    EXPECT_EQ(std::tie(report.files[0].volume, report.files[0].path, report.files[0].bytesLost),
              std::make_tuple(0, std::string("/a.bin"), std::int64_t{3000}));
    EXPECT_EQ(std::tie(report.files[1].volume, report.files[1].path, report.files[1].bytesLost),
              std::make_tuple(1, std::string("/sub/deep/c.bin"), std::int64_t{70000}));
    ASSERT_EQ(report.structures.size(), 1u);
    EXPECT_EQ(report.structures[0].kind, EntryKind::PartitionTable);
    EXPECT_EQ(report.structures[0].bytesLost, GetParam().table.length);
    EXPECT_FALSE(report.Partial());
}

// The dos table sits in sector 0. For gpt, offset 1024 is sector 2, where the partition entries
// begin, after the protective record and the header.
INSTANTIATE_TEST_SUITE_P(Labels, PartitionTable,
                         testing::Values(TableCase{"Dos", "dos", {0, 512}},
                                         TableCase{"Gpt", "gpt", {1024, 512}}),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             // googletest builds the test's name from this and refuses spaces and
                             // hyphens, so case names must keep to letters and digits.
                             return std::string(info.param.name);
                         });

// An image whose end is missing: what lay past it is lost.
TEST(DamagedImages, WhatLiesPastATruncatedImagesEndIsLost) {
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir);
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    const RecordMap records = ScanRecords(image.path);
    // Cuts inside the third file, rounded down to a whole 1 KiB block. With the file starting at
    // 2048000, the sum 2078000 becomes 2077696, which leaves 29696 bytes of the file's first
    // stretch before the cut.
    const std::int64_t cut = (records.at(3).begin()->second + 30000) / 1024 * 1024;
    ASSERT_TRUE(RunTool({"truncate", "-s", std::to_string(cut), image.path}));

    // No lost ranges are passed, so the loss can only come from the image being shorter than its
    // file system says.
    const DamageReport report = FindDamagedFiles(image.path, {});

    EXPECT_EQ(report.outcome, ScanOutcome::Done);
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].path, "/sub/deep/c.bin");
    // The range starts at the cut and runs for 1 TiB, far beyond the image, so it takes in
    // whatever part of the file's 70000 bytes lay behind the cut, even if the file is in pieces.
    EXPECT_EQ(report.files[0].bytesLost,
              BytesOfFileIn(records, 3, 70000, {{cut, std::int64_t{1} << 40}}));
    EXPECT_TRUE(report.structures.empty());
}

// A DVD-style disc: its files are named through ISO 9660, and the list is marked partial
// because a file only the UDF side knows would not be seen.
TEST(DamagedImages, ABridgeDiscIsReadThroughIso9660AndMarkedPartial) {
    TempDir dir;
    const FileSystemImage image = MakeUdfBridge(dir);
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    // These bytes are not zeroed: the ranges handed over decide what counts as lost, not what the
    // image holds there.
    const auto lost = RangesOfFile(ScanRecords(image.path), 3, 1000, 1000);

    const DamageReport report = FindDamagedFiles(image.path, lost);

    ASSERT_EQ(report.volumes.size(), 1u);
    EXPECT_EQ(report.volumes[0].fileSystem, FileSystemKind::Iso9660);
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].path, "/sub/deep/c.bin");
    EXPECT_EQ(report.files[0].bytesLost, 1000);
    EXPECT_EQ(report.partialReasons, PartialUdfNotRead);
}

// The expected file system is compared only when the image could be read, so for unreadable images
// its value has no effect.
struct BadImageCase {
    const char* name;
    std::string (*make)(const TempDir&); // the image's path, "" to skip
    ScanOutcome outcome;
    FileSystemKind fileSystem;

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const BadImageCase& test, std::ostream* out) { *out << test.name; }
};

std::string NoSuchFile(const TempDir& dir) {
    return dir.Path("missing.img");
}
std::string AFolder(const TempDir& dir) {
    return dir.Root().string();
}
// The file exists and opens, so having no bytes counts as finding no file system, not as an
// unreadable image.
std::string EmptyFile(const TempDir& dir) {
    WriteBytes(dir.Path("empty.img"), {});
    return dir.Path("empty.img");
}
std::string NoFileSystemAtAll(const TempDir& dir) {
    std::vector<char> bytes(kMiB);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The product is shifted before the cast keeps its low eight bits, so index 0 gives 0 and
        // index 1 gives 0xBB. The noise is the same on every run, which keeps the outcome
        // repeatable.
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    }
    WriteBytes(dir.Path("noise.img"), bytes);
    return dir.Path("noise.img");
}
// Passes the path on unchecked; if it is empty, the test using it skips.
std::string UdfOnly(const TempDir& dir) {
    return MakeUdf(dir).path;
}

class BadImage : public testing::TestWithParam<BadImageCase> {};

TEST_P(BadImage, GetsAClearOutcome) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    if (path.empty()) {
        GTEST_SKIP() << "the image could not be made (mkudffs from udftools is missing?)";
    }
    // The same lost range goes to every case, even where the image is empty or absent and has no
    // such bytes.
    const DamageReport report = FindDamagedFiles(path, std::vector<ByteRange>{{0, 4096}});

    EXPECT_EQ(report.outcome, GetParam().outcome);
    EXPECT_TRUE(report.files.empty());
    // A readable image yields one volume even when nothing was recognised in it, with the kind
    // None; an unreadable one promises no volume to look at.
    if (GetParam().outcome != ScanOutcome::ImageUnreadable) {
        ASSERT_EQ(report.volumes.size(), 1u);
        EXPECT_EQ(report.volumes[0].fileSystem, GetParam().fileSystem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BadImage,
    testing::Values(
        BadImageCase{"Missing", NoSuchFile, ScanOutcome::ImageUnreadable, FileSystemKind::None},
        BadImageCase{"Folder", AFolder, ScanOutcome::ImageUnreadable, FileSystemKind::None},
        BadImageCase{"Empty", EmptyFile, ScanOutcome::NoFileSystem, FileSystemKind::None},
        BadImageCase{"Noise", NoFileSystemAtAll, ScanOutcome::NoFileSystem, FileSystemKind::None},
        BadImageCase{"UdfOnly", UdfOnly, ScanOutcome::NotSupported, FileSystemKind::Udf}),
    [](const testing::TestParamInfo<BadImageCase>& info) { return std::string(info.param.name); });

} // namespace
