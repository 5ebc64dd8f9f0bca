// Files found by their content on cards whose file system is gone, by the real PhotoRec: each
// comes out byte for byte, and one that lies across bytes the rescue lost has those as zeros
// and is listed with them; PhotoRec's own work files never stay behind.

#include "carving/CarveFiles.h"

#include "tests/carving/FormattedCard.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// With stop set, the first Progress call already answers false, which asks the search to end. The
// count shows that progress was reported at all.
class Counting final : public CarveHost {
public:
    explicit Counting(bool stop = false) : m_stop(stop) {}
    bool Progress(std::int64_t sectorsRead, std::int64_t sectorsTotal, std::int64_t) override {
        ++calls;
        EXPECT_LE(sectorsRead, sectorsTotal);
        return !m_stop;
    }
    int calls = 0;

private:
    bool m_stop;
};

// Lists one level only, folders included. The names are sorted because a directory iterator gives
// them in no particular order, and the tests compare whole lists.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Carved files do not keep their original names, so a picture is recognised by its size, which
// differs for each picture MakeFormattedCard draws. The pointer leads into outcome.files and is
// valid only as long as outcome is; it is null when no file has that size.
const FoundFile* OfSize(const CarveOutcome& outcome, std::int64_t size) {
    for (const FoundFile& file : outcome.files)
        if (file.size == size)
            return &file;
    return nullptr;
}

TEST(CarveFiles, FindsTheFilesOfAFormattedCardAndMarksTheOnesAcrossLostBytes) {
    if (const std::string missing = PhotoRecMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    const FormattedCard card = MakeFormattedCard(dir, 5);
    if (!card.skipReason.empty())
        GTEST_SKIP() << card.skipReason;
    // An offset of -1 means the picture was not found in the image, and a range built from it
    // would be meaningless.
    ASSERT_GE(card.offsets[2], 0);
    // Picture 2 is 140 by 80 pixels, 420 × 80 + 54 = 33654 bytes, so bytes 4096 to 5119 lie well
    // inside it. The image still holds the real bytes there, so zeros in the result can only come
    // from CarveFiles applying this range.
    const ByteRange lost{card.offsets[2] + 4096, 1024};
    const std::string target = dir.Path("found");
    Counting host;
    const CarveOutcome outcome = CarveFiles(card.path, {&lost, 1}, target, "Lost:", host);

    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.carverFailure, 0);
    ASSERT_EQ(outcome.files.size(), card.pictures.size());
    EXPECT_GT(host.calls, 0);
    for (std::size_t index = 0; index < card.pictures.size(); ++index) {
        std::vector<char> expected = ReadBytes(card.pictures[index]);
        // Carved files may come in another order than the pictures, so each is looked up rather
        // than matched by index.
        const FoundFile* found = OfSize(outcome, static_cast<std::int64_t>(expected.size()));
        ASSERT_NE(found, nullptr) << card.pictures[index];
        EXPECT_EQ(found->type, "bmp");
        if (index == 2) {
            EXPECT_EQ(found->bytesLost, 1024);
            ASSERT_EQ(found->lost.size(), 1u);
            // Lost ranges are counted from the start of the file, not of the image: 4096 here,
            // although the range passed in began at offsets[2] + 4096.
            EXPECT_EQ(found->lost[0].start, 4096);
            EXPECT_EQ(found->lost[0].length, 1024);
            std::fill(expected.begin() + 4096, expected.begin() + 4096 + 1024, '\0');
        } else {
            EXPECT_EQ(found->bytesLost, 0) << found->path;
            EXPECT_TRUE(found->lost.empty()) << found->path;
        }
        // A found file's path begins with a slash and is relative to the target, so joining the
        // two strings gives the full path. Where a bare name is needed, substr(1) drops the slash.
        EXPECT_EQ(ReadBytes(target + found->path), expected) << found->path;
    }
    const FoundFile* damaged =
        OfSize(outcome, static_cast<std::int64_t>(fs::file_size(card.pictures[2])));
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(outcome.reportPath, "DAMAGED-FILES.txt");
    const std::vector<char> report = ReadBytes(target + "/DAMAGED-FILES.txt");
    // After the heading comes one line for each damaged file: its path, the bytes lost in all, and
    // the lost range as start+length, parted by tabs. Only picture 2 may be listed.
    EXPECT_EQ(std::string(report.begin(), report.end()),
              "Lost:\n" + damaged->path.substr(1) + "\t1024\t4096+1024\n");
    // The found files and the list, and nothing else: PhotoRec's work folder is gone.
    std::vector<std::string> expectedNames{"DAMAGED-FILES.txt"};
    for (const FoundFile& file : outcome.files)
        expectedNames.push_back(file.path.substr(1));
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(Names(target), expectedNames);
}

TEST(CarveFiles, SearchesEachPartitionIntoAFolderOfItsOwn) {
    if (const std::string missing = PhotoRecMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    if (const auto tool = MissingTool({"sfdisk"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package fdisk)";
    TempDir dir;
    const FormattedCard card = MakeFormattedCard(dir, 2);
    if (!card.skipReason.empty())
        GTEST_SKIP() << card.skipReason;
    // Partition 1 the formatted card; partition 2 no file system, a picture in its sectors.
    const std::string disk = dir.Path("disk.img");
    // The first partition starts at 1 MiB and its 32768 sectors are 16 MiB, exactly the card's
    // size. The second runs from 20 MiB to 36 MiB, so both fit into the 40 MiB disk without
    // touching.
    ASSERT_TRUE(RunTool({"truncate", "-s", "40M", disk}));
    ASSERT_TRUE(RunTool({"sfdisk", "-q", disk}, "start=2048, size=32768, type=c\n"
                                                "start=40960, size=32768, type=83\n"));
    PlaceAt(disk, 2048 * 512, card.path);
    // The picture goes 8192 bytes, or 16 sectors, into the partition, so it starts on a sector
    // boundary. It is also on the card in partition 1 and therefore has to be found twice.
    PlaceAt(disk, 40960 * 512 + 8192, card.pictures[1]);
    Counting host;
    const std::string target = dir.Path("found");
    const CarveOutcome outcome = CarveFiles(disk, {}, target, "Lost:", host);
    EXPECT_EQ(outcome.carverFailure, 0);
    EXPECT_EQ(Names(target), (std::vector<std::string>{"partition-1", "partition-2"}));
    std::vector<std::string> folders;
    for (const FoundFile& file : outcome.files) {
        // The search for a slash starts at 1 to pass the leading one, so only the folder part,
        // such as "/partition-1", is kept.
        folders.push_back(file.path.substr(0, file.path.find('/', 1)));
        EXPECT_EQ(file.bytesLost, 0);
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"/partition-1", "/partition-1", "/partition-2"}));
}

TEST(CarveFiles, StoppedKeepsWhatItListsAndLeavesNoWorkFiles) {
    if (const std::string missing = PhotoRecMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    const FormattedCard card = MakeFormattedCard(dir, 3);
    if (!card.skipReason.empty())
        GTEST_SKIP() << card.skipReason;
    const std::string target = dir.Path("found");
    Counting stopAtOnce(true);
    const CarveOutcome outcome = CarveFiles(card.path, {}, target, "Lost:", stopAtOnce);
    EXPECT_TRUE(outcome.cancelled);
    std::vector<std::string> listed;
    for (const FoundFile& file : outcome.files)
        listed.push_back(file.path.substr(1));
    std::sort(listed.begin(), listed.end());
    // How many files turn up before the stop takes effect is not fixed, so the folder is compared
    // with the outcome's own list instead of a number. A leftover work file would appear in the
    // folder alone.
    EXPECT_EQ(Names(target), listed);
}

TEST(CarveFiles, WithoutPhotoRecNothingIsWritten) {
    TempDir dir;
    const char* path = std::getenv("PATH");
    // Copied at once, because setenv may invalidate the pointer getenv gave.
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", dir.Path("").c_str(), 1);
    Counting host;
    const CarveOutcome outcome = CarveFiles(dir.Path("card.img"), {}, dir.Path("found"), "", host);
    ::setenv("PATH", saved.c_str(), 1);
    // PATH now names an empty folder, but a photorec in one of the sbin directories also satisfies
    // this check. The target folder must be absent in both cases, as card.img does not exist
    // either.
    EXPECT_TRUE(outcome.carverMissing || fs::exists("/usr/sbin/photorec") ||
                fs::exists("/sbin/photorec"));
    EXPECT_FALSE(fs::exists(dir.Path("found")));
}

} // namespace
