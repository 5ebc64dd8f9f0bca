// The state the files of real images are given, and what copying them out does with it, when
// their tables were lost, their sizes were crafted or their tree leads back into itself: a
// file is intact only when every byte it claims reads, a file whose place is unknown is
// named and never written, and nothing lands outside the target.

#include "filesystems/BootRecords.h"
#include "filesystems/CopyFilesOut.h"
#include "filesystems/ImageFiles.h"
#include "filesystems/KnownStructures.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/SkipExisting.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes(fs::exists(path) ? static_cast<std::size_t>(fs::file_size(path)) : 0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The allocation tables of a FAT image, as image ranges.
std::vector<ByteRange> FatTables(const std::string& image) {
    std::vector<char> bytes(512);
    std::ifstream(image, std::ios::binary).read(bytes.data(), 512);
    const auto boot = ReadFatBootSector(std::as_bytes(std::span(bytes)));
    if (!boot)
        return {};
    std::vector<ByteRange> tables;
    for (std::uint64_t table = 0; table < boot->tables; ++table)
        tables.push_back(
            {static_cast<std::int64_t>(boot->reservedSectors + table * boot->tableSectors) *
                 boot->bytesPerSector,
             static_cast<std::int64_t>(boot->tableSectors) * boot->bytesPerSector});
    return tables;
}

// The source's bytes from an image file, for the parsers that find tables.
class FileReads final : public SourceReads {
public:
    explicit FileReads(const std::string& path) : m_file(path, std::ios::binary) {}
    std::int64_t Length() const override { return INT64_MAX; }
    bool Read(std::int64_t offset, std::span<std::byte> buffer) override {
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        m_file.clear();
        m_file.seekg(offset);
        m_file.read(reinterpret_cast<char*>(buffer.data()),
                    static_cast<std::streamsize>(buffer.size()));
        return true;
    }
    std::vector<ByteRange> Unreadable(ByteRange) const override { return {}; }

private:
    std::ifstream m_file;
};

// What a case does to its image before it is read: the ranges it loses.
using Damage = std::function<std::vector<ByteRange>(const FileSystemImage& image)>;

struct StateCase {
    const char* name;
    FileSystemImage (*make)(const TempDir&, const std::string&);
    Damage damage;
    std::map<std::string, ImageEntryState> states; // of files at the root
    std::vector<std::string> notWritten;           // image paths not copied (place unknown), sorted

    friend void PrintTo(const StateCase& test, std::ostream* out) { *out << test.name; }
};

class FileStates : public testing::TestWithParam<StateCase> {};

TEST_P(FileStates, AreTrueAndOnlyKnownContentIsCopied) {
    const StateCase& test = GetParam();
    if (const auto tool = MissingTool({"debugfs"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package e2fsprogs)";
    TempDir dir;
    const FileSystemImage image = test.make(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    const std::vector<ByteRange> lost = test.damage(image);
    ZeroRanges(image.path, lost);

    const auto files = ImageFiles::Open(image.path, lost);
    ASSERT_NE(files, nullptr);
    const auto root = files->List(0, files->RootOf(0));
    ASSERT_TRUE(root.has_value());
    for (const auto& [name, state] : test.states) {
        const auto entry = std::find_if(root->begin(), root->end(),
                                        [&](const ImageEntry& e) { return e.name == name; });
        ASSERT_NE(entry, root->end()) << name;
        EXPECT_EQ(entry->state, state) << name;
    }
    const fs::path target = dir.Path("out/copied");
    fs::create_directory(dir.Path("out"));
    SkipExisting host;
    const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, target, {}, host);

    EXPECT_FALSE(outcome.targetUnwritable);
    // A file system's own tables are never copied out as files.
    EXPECT_FALSE(fs::exists(target / "$ALLOC_BITMAP"));
    EXPECT_FALSE(fs::exists(target / "$UPCASE_TABLE"));
    std::vector<std::string> unknown = outcome.unknown;
    std::sort(unknown.begin(), unknown.end());
    EXPECT_EQ(unknown, test.notWritten);
    for (const TestFile& file : image.files) {
        const bool unknown = std::find(test.notWritten.begin(), test.notWritten.end(), file.path) !=
                             test.notWritten.end();
        const fs::path copied = target / file.path.substr(1);
        if (unknown) {
            EXPECT_FALSE(fs::exists(copied)) << file.path;
        } else if (test.states.count(file.path.substr(1)) == 0 ||
                   test.states.at(file.path.substr(1)) == ImageEntryState::Intact) {
            EXPECT_EQ(Bytes(copied.string()), Bytes(image.path + ".tree" + file.path)) << file.path;
        }
    }
    if (!test.notWritten.empty()) {
        EXPECT_NE(Bytes((target / "DAMAGED-FILES.txt").string()).size(), 0u);
    }
    // Nothing beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path("out")), fs::directory_iterator()), 1);
}

// ext4 holding a sparse file whose data begins after a hole of 64 KiB.
FileSystemImage MakeSparseExt4(const TempDir& dir, const std::string& name) {
    const std::string image = dir.Path(name);
    const std::string tree = image + ".tree";
    fs::create_directories(tree);
    WritePatternFile(dir.Path("data.bin"), 7, 4096);
    const bool made = RunTool({"dd", "if=" + dir.Path("data.bin"), "of=" + tree + "/sparse.bin",
                               "bs=4096", "seek=16", "status=none"}) &&
                      RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree, image, "8M"});
    if (!made)
        return {{}, {}, "dd or mke2fs -d failed"};
    return {image, {{7, "/sparse.bin", 16 * 4096 + 4096}}, {}};
}

std::vector<ByteRange> FirstTable(const FileSystemImage& image) {
    return {FatTables(image.path).at(0)};
}

std::vector<ByteRange> BothTables(const FileSystemImage& image) {
    return FatTables(image.path);
}

// The first sector of exFAT's allocation bitmap.
std::vector<ByteRange> BitmapSector(const FileSystemImage& image) {
    FileReads reads(image.path);
    std::vector<std::byte> boot(512);
    reads.Read(0, boot);
    const std::vector<ByteRange> bitmaps = ExFatAllocationBitmaps(reads, 0, boot);
    EXPECT_EQ(bitmaps.size(), 1u);
    return bitmaps.empty() ? std::vector<ByteRange>{}
                           : std::vector<ByteRange>{{bitmaps[0].start, 512}};
}

// Sets the size NTFS records for the content of /c.bin (its unnamed $DATA attribute, not
// resident), in place in its MFT record.
std::vector<ByteRange> NtfsSizeOfC(const FileSystemImage& image, std::uint64_t size) {
    std::fstream file(image.path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(image.path)));
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string name = std::string("c\0.\0b\0i\0n\0", 10);
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end());
    const auto recordStart = (at - bytes.begin()) / 1024 * 1024;
    const auto field = [&](std::int64_t offset, int width) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes.data() + recordStart + offset, static_cast<std::size_t>(width));
        return value;
    };
    for (std::int64_t attribute = static_cast<std::int64_t>(field(0x14, 2));
         attribute + 0x38 < 1024 && field(attribute, 4) != 0xFFFFFFFF;
         attribute += static_cast<std::int64_t>(field(attribute + 4, 4))) {
        if (field(attribute, 4) == 0x80 && field(attribute + 8, 1) == 1 &&
            field(attribute + 9, 1) == 0) {
            file.seekp(recordStart + attribute + 0x30);
            file.write(reinterpret_cast<const char*>(&size), 8);
            return {};
        }
        if (field(attribute + 4, 4) == 0)
            break;
    }
    ADD_FAILURE() << "no $DATA attribute of c.bin";
    return {};
}

std::vector<ByteRange> Crafted(const FileSystemImage& image, const std::string& command) {
    EXPECT_TRUE(RunTool({"debugfs", "-w", "-R", command, image.path}));
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Images, FileStates,
    testing::Values(
        // The second table stands in for the first: every chain is known.
        StateCase{"FatFirstTableLost",
                  MakeFat,
                  FirstTable,
                  {{"a.bin", ImageEntryState::Intact}, {"frag.bin", ImageEntryState::Intact}},
                  {}},
        // No copy of the chains is left: where the files lie is not known.
        StateCase{"FatBothTablesLost",
                  MakeFat,
                  BothTables,
                  {{"a.bin", ImageEntryState::Unknown}, {"frag.bin", ImageEntryState::Unknown}},
                  {"/a.bin", "/frag.bin", "/sub/b.bin", "/sub/deep/c.bin"}},
        // The bitmap says nothing of which folders hold names: every file is there, whole.
        StateCase{"ExFatBitmapSectorLost",
                  MakeExFat,
                  BitmapSector,
                  {{"a.bin", ImageEntryState::Intact}, {"sub", ImageEntryState::Intact}},
                  {}},
        // Free space holds no file: nothing lost there touches a state.
        StateCase{"ExtFreeSpaceLost",
                  MakeExt4,
                  [](const FileSystemImage&) {
                      return std::vector<ByteRange>{{7 * 1024 * 1024, 1024 * 1024}};
                  },
                  {{"a.bin", ImageEntryState::Intact}, {"sub", ImageEntryState::Intact}},
                  {}},
        // A hole is no lost place: the file is intact and comes out exact.
        StateCase{"ExtHoleBeforeTheData",
                  MakeSparseExt4,
                  [](const FileSystemImage&) { return std::vector<ByteRange>{}; },
                  {{"sparse.bin", ImageEntryState::Intact}},
                  {}},
        // A file of 10000 bytes claiming 1 TiB on an 8 MiB volume.
        StateCase{"ExtSizeBeyondTheVolume",
                  MakeExt4,
                  [](const FileSystemImage& image) {
                      return Crafted(image, "sif /a.bin size 0x10000000000");
                  },
                  {{"a.bin", ImageEntryState::Unknown}},
                  {"/a.bin"}},
        StateCase{"NtfsSizeBeyondTheVolume",
                  MakeNtfs,
                  [](const FileSystemImage& image) { return NtfsSizeOfC(image, 1ull << 40); },
                  {{"c.bin", ImageEntryState::Unknown}, {"a.bin", ImageEntryState::Intact}},
                  {"/c.bin"}},
        StateCase{
            "NtfsNegativeSize",
            MakeNtfs,
            [](const FileSystemImage& image) { return NtfsSizeOfC(image, 0xFFFFFFFFFFFFFF00ull); },
            {{"c.bin", ImageEntryState::Unknown}, {"a.bin", ImageEntryState::Intact}},
            {"/c.bin"}},
        // A size that reads as negative.
        StateCase{"ExtNegativeSize",
                  MakeExt4,
                  [](const FileSystemImage& image) {
                      return Crafted(image, "sif /a.bin size 0xFFFFFFFFFFFFFF00");
                  },
                  {{"a.bin", ImageEntryState::Unknown}},
                  {"/a.bin"}}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A folder linked into itself is copied once and named; the walk ends.
TEST(FileTree, AFolderLinkedIntoItselfIsCopiedOnceAndNamed) {
    if (const auto tool = MissingTool({"debugfs"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package e2fsprogs)";
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    ASSERT_TRUE(RunTool({"debugfs", "-w", "-R", "ln /sub /sub/deep/again", image.path}));
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_NE(files, nullptr);
    SkipExisting host;
    const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, dir.Path("out"), {}, host);

    EXPECT_EQ(outcome.foldersMetAgain, std::vector<std::string>{"/sub/deep/again"});
    EXPECT_EQ(Bytes(dir.Path("out/sub/deep/c.bin")), Bytes(image.path + ".tree/sub/deep/c.bin"));
    EXPECT_FALSE(fs::exists(dir.Path("out/sub/deep/again")));
    EXPECT_NE(Bytes(dir.Path("out/DAMAGED-FILES.txt")).size(), 0u);
}

// A link in the target where a folder is to go is never followed.
TEST(FileTree, ALinkInTheTargetIsNotFollowedAndIsNamed) {
    TempDir dir;
    const FileSystemImage image = MakeExt4(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    fs::create_directory(dir.Path("elsewhere"));
    fs::create_directory(dir.Path("out"));
    fs::create_directory_symlink(dir.Path("elsewhere"), dir.Path("out/sub"));
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_NE(files, nullptr);
    SkipExisting host;
    const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, dir.Path("out"), {}, host);

    ASSERT_EQ(outcome.linksInTarget.size(), 1u);
    EXPECT_EQ(outcome.linksInTarget[0].first, "/sub");
    EXPECT_EQ(outcome.linksInTarget[0].second, "/sub (2)");
    EXPECT_TRUE(fs::is_empty(dir.Path("elsewhere")));
    EXPECT_EQ(Bytes(dir.Path("out/sub (2)/b.bin")), Bytes(image.path + ".tree/sub/b.bin"));
}

} // namespace
