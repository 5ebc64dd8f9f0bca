#include "filesystems/FindDamagedFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <tuple>

namespace {

// What an entry says, without where its blocks lie.
using Said = std::tuple<EntryKind, std::string, std::int64_t, std::int64_t, bool>;

std::vector<Said> SaidOf(const std::vector<DamagedEntry>& entries) {
    std::vector<Said> said;
    for (const DamagedEntry& entry : entries) {
        said.emplace_back(entry.kind, entry.path, entry.size, entry.bytesLost, entry.metadataLost);
    }
    return said;
}

// Finds the bytes to lose in an image independently of the library; {-1, 0} on failure.
using Locate = ByteRange (*)(const FileSystemImage&);

ByteRange DirectoryBlock(const FileSystemImage& image) {
    return ExtDirectoryBlock(image.path, "/sub");
}

ByteRange InodeOfDeepFile(const FileSystemImage& image) {
    std::smatch where;
    const std::string said = ToolOutput({"debugfs", "-R", "imap /sub/deep/c.bin", image.path});
    if (!std::regex_search(said, where, std::regex("block (\\d+), offset 0x([0-9a-f]+)"))) {
        return {-1, 0};
    }
    return {std::stoll(where[1]) * 1024 + std::stoll(where[2], nullptr, 16), 256};
}

// A resident file's bytes sit inside its 1 KiB MFT record.
ByteRange RecordOfResidentFile(const FileSystemImage& image) {
    const RecordMap records = ScanRecords(image.path);
    return {records.at(5).begin()->second / 1024 * 1024, 1024};
}

// The first allocation table, from the boot sector's numbers.
ByteRange FirstFat(const FileSystemImage& image) {
    std::ifstream in(image.path, std::ios::binary);
    std::array<unsigned char, 512> boot{};
    in.read(reinterpret_cast<char*>(boot.data()), boot.size());
    const std::int64_t sectorSize = boot[11] | boot[12] << 8;
    const std::int64_t reserved = boot[14] | boot[15] << 8;
    const std::int64_t fatSectors = boot[22] | boot[23] << 8;
    return {reserved * sectorSize, fatSectors * sectorSize};
}

struct StructureCase {
    const char* name;
    FileSystemImage (*make)(const TempDir&, const std::string&);
    std::vector<std::string> tools; // besides the image's own
    Locate locate;
    std::vector<Said> files;
    std::vector<Said> structures; // as listed, blocks of tables last
    unsigned partial;

    // Test names show the case's name, not its bytes.
    friend void PrintTo(const StructureCase& test, std::ostream* out) { *out << test.name; }
};

class LostStructure : public testing::TestWithParam<StructureCase> {};

// The bytes are zeroed as on a fresh destination, so the file system library reads what
// a real rescued image would hold there.
TEST_P(LostStructure, IsReportedAndItsFilesNamedAsFarAsTheyCanBe) {
    const StructureCase& test = GetParam();
    if (const auto tool = MissingTool(test.tools); !tool.empty()) {
        GTEST_SKIP() << tool << " is missing";
    }
    TempDir dir;
    const FileSystemImage image = test.make(dir, "image");
    if (!image.skipReason.empty()) {
        GTEST_SKIP() << image.skipReason;
    }
    const ByteRange range = test.locate(image);
    ASSERT_GE(range.start, 0);
    ZeroRanges(image.path, {range});

    const DamageReport report = FindDamagedFiles(image.path, std::vector<ByteRange>{range});

    EXPECT_EQ(report.outcome, ScanOutcome::Done);
    EXPECT_EQ(SaidOf(report.files), test.files);
    EXPECT_EQ(SaidOf(report.structures), test.structures);
    EXPECT_EQ(report.partialReasons, test.partial);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, LostStructure,
    testing::Values(
        // The files in the folder can no longer be named: the folder says so.
        StructureCase{"Ext4DirectoryData",
                      MakeExt4,
                      {"debugfs"},
                      DirectoryBlock,
                      {},
                      {{EntryKind::Directory, "/sub", 1024, 1024, false}},
                      PartialDamagedDirectory},
        StructureCase{"Ext4Inode",
                      MakeExt4,
                      {"debugfs"},
                      InodeOfDeepFile,
                      {{EntryKind::File, "/sub/deep/c.bin", -1, -1, true}},
                      {{EntryKind::MetadataBlocks, "", 1024, 256, false}},
                      PartialNone},
        StructureCase{"NtfsRecordOfResidentFile",
                      MakeNtfs,
                      {},
                      RecordOfResidentFile,
                      {{EntryKind::File, "/small.bin", -1, -1, true}},
                      {{EntryKind::SystemFile, "/$MFT", 69632, 1024, false}},
                      PartialNone},
        // The second table still holds every chain, so no file is lost with the first.
        StructureCase{"FatAllocationTable",
                      MakeFat,
                      {},
                      FirstFat,
                      {},
                      {{EntryKind::SystemFile, "/$FAT1", 6144, 6144, false}},
                      PartialNone}),
    [](const testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// flex_bg keeps every group's tables in the first group: a lost block of each group's inode
// table is named, not only the one inside its own group.
TEST(LostInodeTables, EveryLostBlockOfEveryGroupsTableIsNamed) {
    if (const auto tool = MissingTool({"debugfs"}); !tool.empty()) {
        GTEST_SKIP() << tool << " is missing (Debian package e2fsprogs)";
    }
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir, "ext4.img", 24);
    ASSERT_TRUE(image.skipReason.empty()) << image.skipReason;
    const std::string stats = ToolOutput({"debugfs", "-R", "stats", image.path});
    const std::regex table("inode table at (\\d+)");
    std::vector<ByteRange> lost;
    for (auto at = std::sregex_iterator(stats.begin(), stats.end(), table);
         at != std::sregex_iterator(); ++at) {
        // The last block of each group's table: past the inodes in use.
        lost.push_back({(std::stoll((*at)[1]) + 100) * 1024, 1024});
    }
    ASSERT_EQ(lost.size(), 3u) << stats;

    const DamageReport report = FindDamagedFiles(image.path, lost);

    std::vector<ByteRange> named;
    for (const DamagedEntry& entry : report.structures) {
        if (entry.kind == EntryKind::MetadataBlocks)
            named.push_back({entry.offset, entry.size});
    }
    EXPECT_EQ(named, lost);
}

} // namespace
