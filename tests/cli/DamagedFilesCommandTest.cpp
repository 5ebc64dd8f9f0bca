// tellbrook-cli --damaged-files on a real FAT image made by the test, with a rescue map the
// test writes: the exact lines, the messages and the exit status a script relies on.

#include "rescuemap/RescueMap.h"
#include "tests/cli/CliProcess.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// No stored settings, and English.
CliProcess::Environment English(const TempDir& dir) {
    return {{"XDG_CONFIG_HOME", dir.Path("config")},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"LANG", "C.UTF-8"}};
}

struct Lost {
    std::uint32_t id; // the test file whose bytes are lost
    std::int64_t from;
    std::int64_t length;
};

TEST(DamagedFilesCommand, PrintsTheListAndTellsByItsStatus) {
    TempDir dir;
    const FileSystemImage fat = MakeFat(dir, "disk.img");
    if (!fat.skipReason.empty())
        GTEST_SKIP() << fat.skipReason;
    const RecordMap records = ScanRecords(fat.path);
    const std::string notFileSystem = dir.Path("zeros.img");
    ASSERT_TRUE(RunTool({"truncate", "-s", "1M", notFileSystem}));

    const struct {
        const char* name;
        std::string image;
        std::vector<Lost> lost;
        MapStatus status = MapStatus::BadSector;
        bool writeMap = true;
        bool nameMap = false; // the map is named on the command line, not found beside
        int exitStatus = 0;
        std::string output;
        std::string errors;
    } cases[] = {
        {"NothingLost", fat.path, {}, MapStatus::BadSector, true, false, 0, "", ""},
        {"FilesLost",
         fat.path,
         {{1, 0, 4096}, {3, 8192, 1000}},
         MapStatus::BadSector,
         true,
         false,
         1,
         "4096\t10000\t/a.bin\n1000\t70000\t/sub/deep/c.bin\n",
         ""},
        {"NeverTriedIsLostTooAndSaidSo",
         fat.path,
         {{2, 16, 16}},
         MapStatus::NotTried,
         true,
         true,
         1,
         "16\t5008\t/sub/b.bin\n",
         "tellbrook-cli: 16 bytes were never read: the rescue stopped before them (after the "
         "files, say). Files there count as damaged until a later job reads them.\n"},
        {"NoMap",
         fat.path,
         {},
         MapStatus::BadSector,
         false,
         false,
         2,
         "",
         "tellbrook-cli: No rescue map was found for this image (" + fat.path +
             ".map), so what was lost is not known.\n"},
        {"NotAFileSystem",
         notFileSystem,
         {{0, 0, 4096}},
         MapStatus::BadSector,
         true,
         false,
         2,
         "",
         "tellbrook-cli: No file system was found in the image.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string map = c.nameMap ? dir.Path("elsewhere.map") : c.image + ".map";
        std::filesystem::remove(c.image + ".map");
        std::vector<ByteRange> ranges;
        for (const Lost& lost : c.lost) {
            const auto pieces = c.image == fat.path
                                    ? RangesOfFile(records, lost.id, lost.from, lost.length)
                                    : std::vector<ByteRange>{{lost.from, lost.length}};
            ranges.insert(ranges.end(), pieces.begin(), pieces.end());
        }
        const auto imageLength = static_cast<std::int64_t>(std::filesystem::file_size(c.image));
        if (c.writeMap) {
            ASSERT_TRUE(WriteRescueMap(map, imageLength, ranges, c.status));
        }
        std::vector<std::string> arguments = {"--damaged-files", c.image};
        if (c.nameMap)
            arguments.push_back(map);

        const CliResult result = RunCli(arguments, English(dir));

        EXPECT_EQ(result.status, c.exitStatus) << result.errors;
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
    }
}

// Scripts are told apart from a wrong map and from a wrong command line.
TEST(DamagedFilesCommand, RefusesAMapOfAnotherImageAndASecondMap) {
    TempDir dir;
    const std::string image = dir.Path("image.bin");
    ASSERT_TRUE(RunTool({"truncate", "-s", "64K", image}));
    ASSERT_TRUE(WriteRescueMap(image + ".map", 32768, {{0, 512}}));
    const CliProcess::Environment environment = English(dir);

    const CliResult notFitting = RunCli({"--damaged-files", image}, environment);
    EXPECT_EQ(notFitting.status, 2);
    EXPECT_EQ(notFitting.errors, "tellbrook-cli: The rescue map " + image +
                                     ".map does not fit this image: it is damaged, or it "
                                     "belongs to a source of another size.\n");

    const CliResult extra = RunCli({"--damaged-files", image, "a.map", "b.map"}, environment);
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(extra.errors.starts_with(
        "tellbrook-cli: b.map: Only one image and one map can be named.\nUsage: "))
        << extra.errors;
    EXPECT_TRUE(extra.output.empty());
}

} // namespace
