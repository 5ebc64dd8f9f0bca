#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::vector<char> Bytes(std::size_t count, char value) {
    return std::vector<char>(count, value);
}

class PosixFileSystemTest : public testing::Test {
protected:
    TempDir dir;
    FileSystem& files = LocalFileSystem();
};

// Only regular files and drives open, and nothing else ever blocks the open: a FIFO
// without a writer would block a plain open for reading forever.
TEST_F(PosixFileSystemTest, OpensFailWhereTheyMust) {
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        OpenMode mode;
    } cases[] = {
        {"missing source", dir.Path("missing"), OpenMode::Source},
        {"missing destination test", dir.Path("missing"), OpenMode::DestinationTest},
        {"empty path", "", OpenMode::DestinationWrite},
        {"directory as source", dir.Path("folder"), OpenMode::Source},
        {"directory as destination test", dir.Path("folder"), OpenMode::DestinationTest},
        {"directory as destination", dir.Path("folder"), OpenMode::DestinationWrite},
        {"destination in a missing folder", dir.Path("none/file"), OpenMode::DestinationWrite},
        {"FIFO as source", dir.Path("fifo"), OpenMode::Source},
        {"FIFO as destination test", dir.Path("fifo"), OpenMode::DestinationTest},
        {"FIFO as destination", dir.Path("fifo"), OpenMode::DestinationWrite},
        {"character device as source", "/dev/zero", OpenMode::Source},
        {"character device as destination", "/dev/null", OpenMode::DestinationWrite},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files.Open(c.path, c.mode), nullptr) << c.name;
}

TEST_F(PosixFileSystemTest, EmptyingCutsAndWritingKeepsContents) {
    const std::string path = dir.Path("destination");
    WriteBytes(path, Bytes(1000, 'x'));
    {
        auto file = files.Open(path, OpenMode::DestinationWrite);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Length(), 1000);
    }
    EXPECT_EQ(ReadBytes(path), Bytes(1000, 'x'));
    {
        auto file = files.Open(path, OpenMode::DestinationWrite);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->Empty());
    }
    EXPECT_TRUE(ReadBytes(path).empty());
    EXPECT_NE(files.Open(dir.Path("created"), OpenMode::DestinationWrite), nullptr);
    EXPECT_EQ(files.Kind(dir.Path("created")), FileKind::RegularFile);
}

TEST_F(PosixFileSystemTest, ADestinationBeingWrittenIsNeitherOpenedNorCut) {
    const std::string path = dir.Path("destination");
    WriteBytes(path, Bytes(100, 'x'));
    auto writer = files.Open(path, OpenMode::DestinationWrite);
    ASSERT_NE(writer, nullptr);
    OpenFailure failure;
    EXPECT_EQ(files.Open(path, OpenMode::DestinationWrite, &failure), nullptr);
    EXPECT_EQ(failure.kind, OpenFailure::Locked);
    EXPECT_EQ(ReadBytes(path), Bytes(100, 'x'));
    EXPECT_NE(files.Open(path, OpenMode::Source), nullptr) << "others may still read it";
    writer.reset();
    EXPECT_NE(files.Open(path, OpenMode::DestinationWrite), nullptr);
}

TEST_F(PosixFileSystemTest, ReadsAndWritesAtOffsets) {
    const std::string path = dir.Path("file");
    std::vector<char> content(300);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i);
    WriteBytes(path, content);
    auto source = files.Open(path, OpenMode::Source);
    ASSERT_NE(source, nullptr);

    std::vector<std::byte> buffer(100);
    ASSERT_EQ(source->ReadAt(200, buffer), ReadResult::Read);
    EXPECT_EQ(buffer[0], std::byte{200});
    EXPECT_EQ(source->ReadAt(250, buffer), ReadResult::Failed)
        << "a read that stops at the end is not whole";

    auto destination = files.Open(dir.Path("copy"), OpenMode::DestinationWrite);
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(destination->WriteAt(50, buffer));
    EXPECT_EQ(destination->Length(), 150);
    EXPECT_TRUE(destination->FlushToDevice());
    EXPECT_TRUE(destination->Close());
    EXPECT_FALSE(destination->WriteAt(0, buffer)) << "a closed file takes nothing";
    EXPECT_FALSE(destination->Close());
}

// Why an open failed, as the user is told it.
TEST_F(PosixFileSystemTest, AFailedOpenSaysWhy) {
    OpenFailure failure;
    EXPECT_EQ(files.Open(dir.Path("missing"), OpenMode::Source, &failure), nullptr);
    EXPECT_EQ(failure.kind, OpenFailure::Other);
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_EQ(files.Open(dir.Path("none/file"), OpenMode::DestinationWrite, &failure), nullptr);
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_NE(files.Open(dir.Path("file"), OpenMode::DestinationWrite, &failure), nullptr);
    EXPECT_EQ(failure.kind, OpenFailure::None);
}

// A destination asked where it is while it is written: still at its path, moved elsewhere
// (found there), deleted, or gone with its folder.
TEST_F(PosixFileSystemTest, AnOpenFileKnowsWhetherItsPathStillNamesIt) {
    const struct {
        const char* name;
        void (*change)(const TempDir& dir);
        FilePlace::Where where;
        const char* movedTo; // in dir
    } cases[] = {
        {"untouched", [](const TempDir&) {}, FilePlace::AtItsPath, ""},
        {"moved",
         [](const TempDir& dir) {
             std::filesystem::rename(dir.Path("folder/copy"), dir.Path("moved"));
         },
         FilePlace::Moved, "moved"},
        {"deleted", [](const TempDir& dir) { std::filesystem::remove(dir.Path("folder/copy")); },
         FilePlace::Gone, ""},
        {"replaced",
         [](const TempDir& dir) {
             std::filesystem::rename(dir.Path("folder/copy"), dir.Path("old"));
             WriteBytes(dir.Path("folder/copy"), Bytes(1, 'n'));
             std::filesystem::remove(dir.Path("old"));
         },
         FilePlace::Gone, ""},
        {"folder removed",
         [](const TempDir& dir) { std::filesystem::remove_all(dir.Path("folder")); },
         FilePlace::Gone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path("folder"));
        std::filesystem::create_directory(dir.Path("folder"));
        const std::string path = dir.Path("folder/copy");
        auto file = files.Open(path, OpenMode::DestinationWrite);
        ASSERT_NE(file, nullptr);
        c.change(dir);
        const FilePlace place = file->PlaceNow(path);
        EXPECT_EQ(place.where, c.where);
        EXPECT_EQ(place.path, *c.movedTo ? dir.Path(c.movedTo) : "");
    }
}

TEST_F(PosixFileSystemTest, SameFileSeesThroughLinks) {
    const std::string path = dir.Path("file");
    WriteBytes(path, Bytes(1, 'x'));
    WriteBytes(dir.Path("other"), Bytes(1, 'x'));
    std::filesystem::create_symlink(path, dir.Path("symlink"));
    std::filesystem::create_hard_link(path, dir.Path("hardlink"));
    EXPECT_TRUE(files.SameFile(path, dir.Path("symlink")));
    EXPECT_TRUE(files.SameFile(path, dir.Path("hardlink")));
    EXPECT_TRUE(files.SameFile(path, dir.Path(".") + "/file"));
    EXPECT_FALSE(files.SameFile(path, dir.Path("other")));
    EXPECT_FALSE(files.SameFile(path, dir.Path("missing")));
}

} // namespace
