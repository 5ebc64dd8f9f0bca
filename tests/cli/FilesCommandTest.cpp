// tellbrook-cli --files and --copy-files on real images made by the test, with rescue maps
// the test writes: the lines, the files written, the messages and the exit status.

#include "tests/carving/FormattedCard.h"
#include "tests/cli/CliProcess.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MiB = 1024 * 1024;

CliProcess::Environment English(const TempDir& dir) {
    return {{"XDG_CONFIG_HOME", dir.Path("config")},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"LANG", "C.UTF-8"}};
}

std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    if (fs::exists(root))
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class FilesCommandTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fat.skipReason.empty()) {
            GTEST_SKIP() << fat.skipReason;
        }
        // 1,000 bytes of /sub/deep/c.bin were not rescued.
        const auto lost = RangesOfFile(ScanRecords(fat.path), 3, 8192, 1000);
        ASSERT_TRUE(WriteRescueMap(fat.path + ".map",
                                   static_cast<std::int64_t>(fs::file_size(fat.path)), lost));
        fs::create_directory(out);
    }

    TempDir dir;
    FileSystemImage fat = MakeFat(dir, "card.img");
    std::string out = dir.Path("out");
};

TEST_F(FilesCommandTest, ListsEveryFileWithItsState) {
    const CliResult listed = RunCli({"--files", fat.path}, English(dir));

    EXPECT_EQ(listed.status, 1) << listed.errors;
    EXPECT_EQ(listed.output, "intact\t10000\t/a.bin\n"
                             "intact\t40000\t/frag.bin\n"
                             "intact\t-\t/sub/\n"
                             "intact\t5008\t/sub/b.bin\n"
                             "intact\t-\t/sub/deep/\n"
                             "damaged\t70000\t/sub/deep/c.bin\n");
    EXPECT_EQ(listed.errors, "");

    fs::remove(fat.path + ".map");
    const CliResult noMap = RunCli({"--files", fat.path}, English(dir));
    EXPECT_EQ(noMap.status, 0);
    EXPECT_EQ(noMap.errors, "tellbrook-cli: No rescue map was found (" + fat.path +
                                ".map): every file counts as intact.\n");
}

TEST_F(FilesCommandTest, CopiesWhatIsNamedAndTellsByItsStatus) {
    const struct {
        const char* name;
        std::vector<std::string> arguments; // after the image
        bool existingFile = false;          // out/a.bin holds "old" before
        int status;
        std::vector<std::string> written;
        std::string errors;
    } cases[] = {
        {"All",
         {"--to", out},
         false,
         1,
         {"DAMAGED-FILES.txt", "a.bin", "frag.bin", "sub/b.bin", "sub/deep/c.bin"},
         ""},
        {"IntactPaths", {"--to", out, "/a.bin", "/sub/b.bin"}, false, 0, {"a.bin", "b.bin"}, ""},
        {"MapBeforeTo",
         {fat.path + ".map", "--to", out, "/sub/deep"},
         false,
         1,
         {"DAMAGED-FILES.txt", "deep/c.bin"},
         ""},
        {"ExistingSkipped",
         {"--to", out, "/a.bin"},
         true,
         0,
         {"a.bin"},
         "tellbrook-cli: Left as it was: a.bin (the folder has that name already).\n"},
        {"ExistingKeptBoth",
         {"--to", out, "--existing", "keep-both", "/a.bin"},
         true,
         0,
         {"a (2).bin", "a.bin"},
         ""},
        {"NotInImage",
         {"--to", out, "/nothing.txt"},
         false,
         2,
         {},
         "tellbrook-cli: Not found in the image: /nothing.txt\n"},
        {"TargetNotAFolder",
         {"--to", fat.path + ".map"},
         false,
         2,
         {},
         "tellbrook-cli: The folder " + fat.path + ".map cannot be written.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directory(out);
        if (c.existingFile)
            WriteBytes(out + "/a.bin", {'o', 'l', 'd'});
        std::vector<std::string> arguments = {"--copy-files", fat.path};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const CliResult result = RunCli(arguments, English(dir));

        EXPECT_EQ(result.status, c.status) << result.errors;
        EXPECT_EQ(FilesBelow(out), c.written);
        EXPECT_EQ(result.errors, c.errors);
    }
    // The copies are the files that were put in; the damaged one with zeros where it lost.
    fs::remove_all(out);
    fs::create_directory(out);
    ASSERT_EQ(RunCli({"--copy-files", fat.path, "--to", out}, English(dir)).status, 1);
    const std::string tree = fat.path + ".tree";
    EXPECT_EQ(ReadBytes(out + "/sub/b.bin"), ReadBytes(tree + "/sub/b.bin"));
    std::vector<char> damaged = ReadBytes(tree + "/sub/deep/c.bin");
    std::fill(damaged.begin() + 8192, damaged.begin() + 9192, 0);
    EXPECT_EQ(ReadBytes(out + "/sub/deep/c.bin"), damaged);
}

TEST_F(FilesCommandTest, EachPartitionOfADiskHasItsNumber) {
    const FileSystemImage first = MakeFat(dir, "part1.img", 31);
    const FileSystemImage second = MakeExt4(dir, "part2.img", 31);
    ASSERT_TRUE(first.skipReason.empty() && second.skipReason.empty());
    const std::string disk = dir.Path("gpt.img");
    ASSERT_TRUE(RunTool({"truncate", "-s", "65M", disk}));
    ASSERT_TRUE(RunTool({"sfdisk", "-q", disk}, "label: gpt\nstart=2048, size=63488, type=L\n"
                                                "start=67584, size=63488, type=L\n"));
    PlaceAt(disk, 1 * MiB, first.path);
    PlaceAt(disk, 33 * MiB, second.path);

    const CliResult listed = RunCli({"--files", disk}, English(dir));
    EXPECT_NE(listed.output.find("intact\t10000\t1:/a.bin\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("intact\t70000\t2:/sub/deep/c.bin\n"), std::string::npos);

    const CliResult all = RunCli({"--copy-files", disk, "--to", out}, English(dir));
    EXPECT_EQ(all.status, 0) << all.errors;
    EXPECT_EQ(ReadBytes(out + "/partition-1/frag.bin"), ReadBytes(first.path + ".tree/frag.bin"));
    EXPECT_EQ(ReadBytes(out + "/partition-2/sub/deep/c.bin"),
              ReadBytes(second.path + ".tree/sub/deep/c.bin"));

    // A missing target is made; one whose parent is missing is not.
    EXPECT_EQ(
        RunCli({"--copy-files", disk, "--to", out + "/one", "2:/sub/b.bin"}, English(dir)).status,
        0);
    EXPECT_EQ(FilesBelow(out + "/one"), std::vector<std::string>{"b.bin"});
    const CliResult deeper =
        RunCli({"--copy-files", disk, "--to", out + "/no/two", "2:/sub/b.bin"}, English(dir));
    EXPECT_EQ(deeper.status, 2);
    EXPECT_FALSE(fs::exists(out + "/no"));
}

} // namespace

namespace {

// Names holding a line end or a terminal's escape sequence keep the listing one line per
// entry and reach the terminal as plain text, as in every other list.
TEST(FileNamesPrinted, AreEscapedInTheListingAndTheMessages) {
    if (const auto tool = MissingTool({"mke2fs"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package e2fsprogs)";
    TempDir dir;
    const std::string tree = dir.Path("tree");
    fs::create_directories(tree);
    const std::string hostile = std::string("two\nlines") + "\x1b[31m";
    WritePatternFile(tree + "/" + hostile, 1, 16);
    const std::string image = dir.Path("names.img");
    ASSERT_TRUE(RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree, image, "4M"}));

    const CliResult listed = RunCli({"--files", image}, English(dir));
    EXPECT_NE(listed.output.find("intact\t16\t/two\\nlines\\x1b[31m\n"), std::string::npos)
        << listed.output;
    EXPECT_EQ(listed.output.find('\x1b'), std::string::npos);

    const CliResult copied = RunCli({"--copy-files", image, "--to", dir.Path("out")}, English(dir));
    EXPECT_EQ(copied.status, 0) << copied.errors;
    EXPECT_NE(copied.errors.find("Renamed: /two\\nlines\\x1b[31m -> two_lines_[31m"),
              std::string::npos)
        << copied.errors;
    EXPECT_EQ(copied.errors.find('\x1b'), std::string::npos);
}

} // namespace

namespace {

// A file deleted after the card was written: listed as deleted, copied with --deleted only,
// and counted for nothing in the exit status.
TEST_F(FilesCommandTest, ListsDeletedFilesAndCopiesThemWhenAsked) {
    WritePatternFile(dir.Path("gone.bin"), 11, 6000);
    ASSERT_TRUE(RunTool({"mcopy", "-i", fat.path, dir.Path("gone.bin"), "::sub/deleted-one.bin"}));
    ASSERT_TRUE(RunTool({"mdel", "-i", fat.path, "::sub/deleted-one.bin"}));
    fs::remove(fat.path + ".map");

    const CliResult listed = RunCli({"--files", fat.path}, English(dir));
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_NE(listed.output.find("\t/sub/deep/c.bin\ndeleted\t6000\t/sub/deleted-one.bin\n"),
              std::string::npos)
        << listed.output;

    ASSERT_EQ(RunCli({"--copy-files", fat.path, "--to", out}, English(dir)).status, 0);
    EXPECT_FALSE(fs::exists(out + "/sub/deleted-one.bin"));
    const std::string withDeleted = dir.Path("with-deleted");
    ASSERT_EQ(
        RunCli({"--copy-files", fat.path, "--to", withDeleted, "--deleted"}, English(dir)).status,
        0);
    EXPECT_EQ(ReadBytes(withDeleted + "/sub/deleted-one.bin"), ReadBytes(dir.Path("gone.bin")));
}

TEST(CarveCommand, WritesTheFilesFoundAndSaysWhichLostBytes) {
    if (const std::string missing = PhotoRecMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    const FormattedCard card = MakeFormattedCard(dir, 3);
    if (!card.skipReason.empty())
        GTEST_SKIP() << card.skipReason;
    ASSERT_TRUE(LoseSectorOfPicture(card, 1, 512));
    const std::string found = dir.Path("found");

    const CliResult carved = RunCli({"--carve", card.path, "--to", found}, English(dir));
    EXPECT_EQ(carved.status, 1) << carved.errors;
    EXPECT_EQ(carved.output,
              "3 files were found by their content and written to " + found +
                  ".\n1 of them lie across bytes that were not rescued: their "
                  "lost bytes are zeros, and they are listed in DAMAGED-FILES.txt.\n");
    EXPECT_EQ(FilesBelow(found).size(), 4u);

    const CliResult refused = RunCli({"--carve", card.path, "--to", found, "/DCIM"}, English(dir));
    EXPECT_EQ(refused.status, 2);
    const CliResult noFolder = RunCli({"--carve", card.path}, English(dir));
    EXPECT_EQ(noFolder.status, 2);
}

} // namespace
