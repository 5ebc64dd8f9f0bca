// Deleted files of real images, deleted by the file systems' own drivers: every name the file
// system keeps is listed as deleted, the content of those whose blocks are not in use again is
// copied byte for byte, and the rest is listed and never written as if it were theirs.

#include "filesystems/CopyFilesOut.h"
#include "filesystems/ImageFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/SkipExisting.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

namespace {

namespace fs = std::filesystem;

// Two files written and then deleted, in the root and in a folder.
const std::vector<TestFile> kDeleted = {
    {11, "/first-deleted.bin", 30000},
    {12, "/sub/second-deleted.bin", 9008},
};

// Writes the files into the mounted file system at root, deletes them, and leaves a file in
// use beside them.
bool WriteAndDelete(const std::string& root, const TempDir& dir) {
    for (const TestFile& file : kDeleted) {
        WritePatternFile(dir.Path("file.bin"), file.id, file.size);
        const std::string path = root + file.path;
        if (!RunTool({"mkdir", "-p", fs::path(path).parent_path().string()}) ||
            !RunTool({"cp", dir.Path("file.bin"), path}))
            return false;
    }
    RunTool({"sync"});
    for (const TestFile& file : kDeleted)
        if (!RunTool({"rm", root + file.path}))
            return false;
    return true;
}

// Mounts the image as its driver does (returns the command), writes and deletes, unmounts.
using Mount = std::vector<std::string> (*)(const std::string& image, const std::string& mountPoint,
                                           std::string& device);

std::vector<std::string> MountNtfs(const std::string& image, const std::string& at, std::string&) {
    return {"ntfs-3g", image, at};
}

std::vector<std::string> MountExFat(const std::string& image, const std::string& at,
                                    std::string& device) {
    device = ToolOutput({"losetup", "-f", "--show", image});
    while (!device.empty() && device.back() == '\n')
        device.pop_back();
    return {"mount.exfat-fuse", device, at};
}

std::string DeleteThroughDriver(const FileSystemImage& image, const TempDir& dir, Mount mount) {
    const std::string at = dir.Path("mnt");
    fs::create_directories(at);
    std::string device;
    if (!RunTool(mount(image.path, at, device)))
        return "the image could not be mounted (needs root and the driver)";
    const bool done = WriteAndDelete(at, dir);
    RunTool({"umount", at});
    if (!device.empty())
        RunTool({"losetup", "-d", device});
    return done ? "" : "writing and deleting failed";
}

// FAT through mtools, which fills the hole a deleted file leaves first: reused-one.bin's
// clusters go to filler.bin, so its content is not recoverable. Nothing is written into the
// deleted names' folders after they are deleted, since mtools reuses their slots first.
std::string DeleteOnFat(const FileSystemImage& image, const TempDir& dir) {
    WritePatternFile(dir.Path("reused.bin"), 13, 20000);
    WritePatternFile(dir.Path("filler.bin"), 14, 20000);
    bool done = RunTool({"mcopy", "-i", image.path, dir.Path("reused.bin"), "::reused-one.bin"});
    for (const TestFile& file : kDeleted) {
        WritePatternFile(dir.Path("file.bin"), file.id, file.size);
        done = done && RunTool({"mcopy", "-i", image.path, dir.Path("file.bin"), "::" + file.path});
    }
    done = done && RunTool({"mdel", "-i", image.path, "::reused-one.bin"}) &&
           RunTool({"mcopy", "-i", image.path, dir.Path("filler.bin"), "::sub/deep/filler.bin"}) &&
           RunTool({"mdel", "-i", image.path, "::first-deleted.bin", "::sub/second-deleted.bin"});
    return done ? "" : "mdel or mcopy failed";
}

// ext4 through debugfs, which frees a deleted file's inode and blocks but keeps its extents
// and size; clearing the inode then does what the kernel's ext4 does with both.
std::string DeleteOnExt(const FileSystemImage& image, const TempDir& dir, bool clearInode) {
    if (const auto tool = MissingTool({"debugfs"}); !tool.empty())
        return tool + " is missing (Debian package e2fsprogs)";
    for (const TestFile& file : kDeleted) {
        WritePatternFile(dir.Path("file.bin"), file.id, file.size);
        const std::string write = "write " + dir.Path("file.bin") + " " + file.path;
        if (!RunTool({"debugfs", "-w", "-R", write, image.path}))
            return "debugfs write failed";
    }
    for (const TestFile& file : kDeleted) {
        const std::string stat = ToolOutput({"debugfs", "-R", "stat " + file.path, image.path});
        const std::size_t at = stat.find("Inode: ");
        const std::string inode =
            at == std::string::npos
                ? ""
                : stat.substr(at + 7, stat.find_first_of(" \t", at + 7) - at - 7);
        if (!RunTool({"debugfs", "-w", "-R", "rm " + file.path, image.path}) ||
            (clearInode && !RunTool({"debugfs", "-w", "-R", "clri <" + inode + ">", image.path})))
            return "debugfs rm or clri failed";
    }
    return "";
}

struct DeletedCase {
    const char* name;
    FileSystemImage (*make)(const TempDir&, const std::string&);
    std::string (*remove)(const FileSystemImage&, const TempDir&);
    bool contentKept;       // the file system keeps where a deleted file's content lay
    const char* reusedName; // a deleted file whose blocks are in use again; "" for none

    friend void PrintTo(const DeletedCase& test, std::ostream* out) { *out << test.name; }
};

// Every entry listed below folder, by its path.
void ListAll(ImageFiles& files, std::uint64_t folder, const std::string& path,
             std::map<std::string, ImageEntry>& found) {
    for (const ImageEntry& entry : files.List(0, folder).value_or(std::vector<ImageEntry>{})) {
        found[path + "/" + entry.name] = entry;
        if (Browsable(entry))
            ListAll(files, entry.address, path + "/" + entry.name, found);
    }
}

// Whether a listed path is path: FAT may lose the first letter of a deleted name.
bool SamePath(const std::string& listed, const std::string& path) {
    return listed == path ||
           (listed.size() == path.size() &&
            listed.substr(listed.rfind('/') + 2) == path.substr(path.rfind('/') + 2) &&
            listed.substr(0, listed.rfind('/')) == path.substr(0, path.rfind('/')));
}

// The deleted entry listed at path, with the path it is listed at.
const std::pair<const std::string, ImageEntry>*
DeletedAt(const std::map<std::string, ImageEntry>& found, const std::string& path) {
    for (const auto& listed : found)
        if (listed.second.deleted && SamePath(listed.first, path))
            return &listed;
    return nullptr;
}

class DeletedFiles : public testing::TestWithParam<DeletedCase> {};

TEST_P(DeletedFiles, AreListedAndCopiedOnlyWhereTheirContentIsKnown) {
    const DeletedCase& test = GetParam();
    TempDir dir;
    const FileSystemImage image = test.make(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    if (const std::string problem = test.remove(image, dir); !problem.empty())
        GTEST_SKIP() << problem;
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_TRUE(files);
    std::map<std::string, ImageEntry> found;
    ListAll(*files, files->RootOf(0), "", found);

    for (const TestFile& file : image.files) {
        ASSERT_TRUE(found.contains(file.path)) << file.path;
        EXPECT_FALSE(found.at(file.path).deleted) << file.path;
    }
    for (const TestFile& file : kDeleted) {
        const auto* listed = DeletedAt(found, file.path);
        ASSERT_NE(listed, nullptr) << file.path << " is not listed as deleted";
        EXPECT_EQ(listed->second.state,
                  test.contentKept ? ImageEntryState::Intact : ImageEntryState::Unknown)
            << file.path;
    }
    if (*test.reusedName != '\0') {
        const auto* reused = DeletedAt(found, test.reusedName);
        ASSERT_NE(reused, nullptr);
        EXPECT_EQ(reused->second.state, ImageEntryState::Unknown);
    }

    // Copying the whole volume leaves deleted files out unless they are asked for.
    SkipExisting host;
    const std::string plain = dir.Path("plain");
    CopyFilesOut(*files, {{0, "/", ""}}, plain, {}, host);
    for (const TestFile& file : kDeleted)
        EXPECT_FALSE(fs::exists(plain + file.path)) << file.path;

    const std::string target = dir.Path("target");
    const CopyOutOutcome outcome =
        CopyFilesOut(*files, {{0, "/", ""}}, target, {false, "", true}, host);
    for (const TestFile& file : image.files)
        EXPECT_EQ(ReadBytes(target + file.path), ReadBytes(image.path + ".tree" + file.path))
            << file.path;
    for (const TestFile& file : kDeleted) {
        const auto* listed = DeletedAt(found, file.path);
        const std::string written = target + listed->first;
        if (test.contentKept) {
            WritePatternFile(dir.Path("expected.bin"), file.id, file.size);
            EXPECT_EQ(ReadBytes(written), ReadBytes(dir.Path("expected.bin"))) << file.path;
        } else {
            EXPECT_FALSE(fs::exists(written)) << file.path;
            EXPECT_TRUE(std::ranges::count(outcome.unknown, listed->first) == 1) << file.path;
        }
    }
    if (*test.reusedName != '\0') {
        // Nothing of another file passes for the deleted one's content.
        for (const auto& entry : fs::recursive_directory_iterator(target))
            EXPECT_EQ(entry.path().filename().string().find("eused-one"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeletedFiles,
    testing::Values(DeletedCase{"Fat", MakeFat, DeleteOnFat, true, "/reused-one.bin"},
                    DeletedCase{"Ntfs", MakeNtfs,
                                [](const FileSystemImage& image, const TempDir& dir) {
                                    return DeleteThroughDriver(image, dir, MountNtfs);
                                },
                                true, ""},
                    DeletedCase{"ExFat", MakeExFat,
                                [](const FileSystemImage& image, const TempDir& dir) {
                                    return DeleteThroughDriver(image, dir, MountExFat);
                                },
                                true, ""},
                    DeletedCase{"Ext4ExtentsKept", MakeExt4,
                                [](const FileSystemImage& image, const TempDir& dir) {
                                    return DeleteOnExt(image, dir, false);
                                },
                                true, ""},
                    DeletedCase{"Ext4InodeCleared", MakeExt4,
                                [](const FileSystemImage& image, const TempDir& dir) {
                                    return DeleteOnExt(image, dir, true);
                                },
                                false, ""}),
    [](const testing::TestParamInfo<DeletedCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A deleted entry's name is whatever its bytes say: one crafted to climb out of the target is
// written inside it under a name the target can hold, and said.
TEST(DeletedFiles, HostileNamesStayInTheTarget) {
    TempDir dir;
    const FileSystemImage image = MakeFat(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    ASSERT_EQ(DeleteOnFat(image, dir), "");
    // The long name's first letters, UTF-16 in its entry: "first-deleted.bin" becomes
    // "../..-deleted.bin" (the short name, which the long one is checked against, stays).
    std::vector<char> bytes = ReadBytes(image.path);
    const std::string longName("f\0i\0r\0s\0t\0", 10);
    const auto at = std::search(bytes.begin(), bytes.end(), longName.begin(), longName.end());
    ASSERT_NE(at, bytes.end());
    const std::string hostile(".\0.\0/\0.\0.\0", 10);
    std::copy(hostile.begin(), hostile.end(), at);
    WriteBytes(image.path, bytes);

    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_TRUE(files);
    SkipExisting host;
    const std::string target = dir.Path("out/target");
    fs::create_directories(dir.Path("out"));
    const CopyOutOutcome outcome =
        CopyFilesOut(*files, {{0, "/", ""}}, target, {false, "", true}, host);
    EXPECT_FALSE(outcome.renamed.empty());
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(dir.Path("out")))
        outside.push_back(entry.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"target"});
    WritePatternFile(dir.Path("expected.bin"), 11, 30000);
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(target))
        found = found || (entry.is_regular_file() &&
                          ReadBytes(entry.path().string()) == ReadBytes(dir.Path("expected.bin")));
    EXPECT_TRUE(found) << "the deleted file's content was not written under any name";
}

} // namespace

namespace {

// A deleted file is weighed against the rescue map like any other: one that lost bytes is
// "deleted, damaged", written with zeros there and listed in DAMAGED-FILES.txt.
TEST(DeletedFiles, AreWeighedAgainstTheRescueMap) {
    TempDir dir;
    const FileSystemImage image = MakeFat(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    ASSERT_EQ(DeleteOnFat(image, dir), "");
    const std::vector<ByteRange> lost = RangesOfFile(ScanRecords(image.path), 11, 4096, 1024);
    ASSERT_FALSE(lost.empty());
    ZeroRanges(image.path, lost);
    const auto files = ImageFiles::Open(image.path, lost);
    ASSERT_TRUE(files);
    std::map<std::string, ImageEntry> found;
    ListAll(*files, files->RootOf(0), "", found);
    const auto* listed = DeletedAt(found, "/first-deleted.bin");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->second.state, ImageEntryState::Damaged);
    EXPECT_EQ(listed->second.bytesLost, 1024);

    SkipExisting host;
    const std::string target = dir.Path("target");
    const CopyOutOutcome outcome =
        CopyFilesOut(*files, {{0, listed->first, ""}}, target, {false, "Lost:", false}, host);
    ASSERT_EQ(outcome.damaged.size(), 1u);
    EXPECT_EQ(outcome.damaged[0].lost, (std::vector<ByteRange>{{4096, 1024}}));
    WritePatternFile(dir.Path("expected.bin"), 11, 30000);
    std::vector<char> expected = ReadBytes(dir.Path("expected.bin"));
    std::fill(expected.begin() + 4096, expected.begin() + 4096 + 1024, '\0');
    EXPECT_EQ(ReadBytes(target + listed->first), expected);
}

} // namespace

namespace {

// A deleted folder selected itself is copied whole: everything in it is deleted too.
TEST(DeletedFiles, ADeletedFolderSelectedIsCopiedWithWhatItHeld) {
    TempDir dir;
    const FileSystemImage image = MakeFat(dir, "image.img");
    if (!image.skipReason.empty())
        GTEST_SKIP() << image.skipReason;
    if (const auto tool = MissingTool({"mdeltree"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package mtools)";
    WritePatternFile(dir.Path("held.bin"), 21, 12000);
    ASSERT_TRUE(RunTool({"mmd", "-i", image.path, "::holiday-folder"}));
    ASSERT_TRUE(RunTool(
        {"mcopy", "-i", image.path, dir.Path("held.bin"), "::holiday-folder/held-file.bin"}));
    ASSERT_TRUE(RunTool({"mdeltree", "-i", image.path, "::holiday-folder"}));
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_TRUE(files);
    std::map<std::string, ImageEntry> found;
    ListAll(*files, files->RootOf(0), "", found);
    const auto* folder = DeletedAt(found, "/holiday-folder");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->second.type, ImageEntryType::Folder);

    SkipExisting host;
    const std::string target = dir.Path("target");
    CopyFilesOut(*files, {{0, folder->first, "", true}}, target, {}, host);
    const auto* held = DeletedAt(found, folder->first + "/held-file.bin");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ReadBytes(target + held->first), ReadBytes(dir.Path("held.bin")));
}

} // namespace
