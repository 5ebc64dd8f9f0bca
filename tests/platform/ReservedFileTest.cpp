// The file a rescue map is kept in: each version replaces the last in one step, the room for
// the next is taken ahead so that a full disk does not stop it, and one holder has it at a
// time.

#include "platform/ReservedFile.h"

#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

using Claim = ReservedFile::Claim;

std::string Text(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Bytes the file has on its disk, whatever its length says.
std::int64_t Allocated(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_blocks) * 512
                                              : -1;
}

TEST(ReservedFileTest, EachVersionReplacesTheLastWithRoomTakenForTheNext) {
    TempDir dir;
    const std::string path = dir.Path("image.map");
    WriteBytes(path, {'o', 'l', 'd'});
    ::chmod(path.c_str(), 0644);
    {
        ReservedFile file(path);
        ASSERT_EQ(file.Take(64 * 1024), Claim::Held);
        EXPECT_GE(Allocated(path + ".spare"), 64 * 1024);
        EXPECT_EQ(Text(path), "old") << "taking changes nothing of the file";

        ASSERT_TRUE(file.Replace("new", 256 * 1024));
        EXPECT_EQ(Text(path), "new");
        EXPECT_GE(Allocated(path + ".spare"), 256 * 1024);
        EXPECT_EQ(file.Room(), 256u * 1024);
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u) << "the mode stays";
        ASSERT_TRUE(file.Replace("newer", 64 * 1024));
        EXPECT_EQ(Text(path), "newer");
    }
    EXPECT_EQ(Text(path), "newer");
    EXPECT_FALSE(std::filesystem::exists(path + ".spare")) << "the spare goes with its holder";
}

TEST(ReservedFileTest, ASecondHolderIsToldBeforeItChangesAnything) {
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "file there" : "no file yet");
        TempDir dir;
        const std::string path = dir.Path("image.map");
        if (fileThere)
            WriteBytes(path, {'1'});
        ReservedFile first(path);
        ASSERT_EQ(first.Take(4096), Claim::Held);
        {
            ReservedFile second(path);
            EXPECT_EQ(second.Take(4096), Claim::Taken);
        }
        EXPECT_TRUE(std::filesystem::exists(path + ".spare")) << "the second took nothing";
        ASSERT_TRUE(first.Replace("2", 4096));
        ReservedFile third(path);
        EXPECT_EQ(third.Take(4096), Claim::Taken) << "the new version is held too";
        EXPECT_EQ(Text(path), "2");
    }
}

// A spare that a crash left behind is taken over, whatever it holds; a link is followed to
// the file it names, and stays a link.
TEST(ReservedFileTest, LeftoversOfACrashAndLinksAreHandled) {
    TempDir dir;
    const std::string target = dir.Path("target.map");
    const std::string link = dir.Path("image.map");
    std::filesystem::create_symlink(target, link);
    WriteBytes(target + ".spare", std::vector<char>(100000, 'j'));
    ReservedFile file(link);
    ASSERT_EQ(file.Take(4096), Claim::Held);
    ASSERT_TRUE(file.Replace("map", 4096));
    EXPECT_EQ(Text(target), "map");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(ReservedFileTest, AFolderThatCannotHoldTheFileIsToldWithItsReason) {
    TempDir dir;
    ReservedFile file(dir.Path("none/image.map"));
    EXPECT_EQ(file.Take(4096), Claim::Failed);
    EXPECT_EQ(file.Error(), ENOENT);
}

// The disk fills up after the room was taken: a version that fits the room is saved all the
// same; one larger than the room fails with the disk's reason and leaves the last version.
TEST(ReservedFileTest, AVersionThatFitsItsRoomIsSavedOnAFullDisk) {
    TempDir dir;
    ScratchMount disk(dir.Path("disk"), 1024 * 1024);
    if (disk.Path().empty())
        GTEST_SKIP() << disk.SkipReason();
    const std::string path = disk.Path() + "/image.map";
    ReservedFile file(path);
    ASSERT_EQ(file.Take(256 * 1024), Claim::Held);
    ASSERT_TRUE(file.Replace("first", 256 * 1024));
    WriteBytes(disk.Path() + "/filler", std::vector<char>(2 * 1024 * 1024, 'f'));
    ASSERT_LT(std::filesystem::space(disk.Path()).available, 4096u) << "the disk is full";

    const std::string fits(200 * 1024, 'm');
    ASSERT_TRUE(file.Replace(fits, 256 * 1024));
    EXPECT_EQ(Text(path), fits);
    EXPECT_FALSE(file.Replace(std::string(400 * 1024, 'x'), 256 * 1024));
    EXPECT_EQ(file.Error(), ENOSPC);
    EXPECT_EQ(Text(path), fits);
}

} // namespace
