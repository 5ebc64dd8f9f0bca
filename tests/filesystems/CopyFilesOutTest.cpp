// Files copied out of real images made with the standard tools: every byte as it was put in,
// lost ranges as zeros and listed, names the target cannot hold changed and listed, links
// kept only inside what is copied, existing files never replaced without asking.

#include "filesystems/CopyFilesOut.h"

#include "filesystems/PrintableName.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Plays the user: gives a scripted answer to each question and records what the copy asked and
// reported. A test sets the fields before the copy and reads them afterwards.
class Answers final : public CopyOutHost {
public:
    Existing AskExisting(const std::string& path, bool& sameForAll) override {
        asked.push_back(path);
        sameForAll = forAll;
        return answer;
    }
    bool Progress(std::int64_t bytesDone, std::int64_t bytesTotal, std::int64_t filesDone,
                  std::int64_t filesTotal) override {
        // Each call overwrites the one before, so after a copy this holds the final report, with
        // bytes done at index 0 and bytes total at index 1.
        lastProgress = {bytesDone, bytesTotal, filesDone, filesTotal};
        // False tells the copy to stop. With stopAfterBytes at 1, a report of 0 bytes still lets
        // it go on and the first report of any data ends it; the default limit is out of reach.
        return bytesDone < stopAfterBytes;
    }

    Existing answer = Existing::Skip;
    bool forAll = false;
    std::int64_t stopAfterBytes = INT64_MAX;
    std::vector<std::string> asked;
    // Empty until the first Progress call, so index it only after a copy that has reported.
    std::vector<std::int64_t> lastProgress;
};

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// comparison and not as an exception.
std::string Text(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every regular file below root, relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no set order; sorting lets the tests compare with fixed lists and
    // index into the result.
    std::sort(files.begin(), files.end());
    return files;
}

// Works on its own copy of bytes. The range must lie inside it: from 1024 with length 2048 needs
// at least 3072 bytes.
std::vector<char> WithZeros(std::vector<char> bytes, std::int64_t from, std::int64_t length) {
    std::fill(bytes.begin() + from, bytes.begin() + from + length, 0);
    return bytes;
}

// Each test gets a fresh folder and host, but the cases looped over inside one test share them.
// Such cases need target names of their own and must reset what host recorded.
class CopyFilesOutTest : public testing::Test {
protected:
    TempDir dir;
    Answers host;
    // The text becomes the first line of DAMAGED-FILES.txt, which the first test compares word for
    // word.
    CopyOutOptions options{false, "Files written with their lost bytes as zeros:"};
};

TEST_F(CopyFilesOutTest, EveryFileOfEveryFileSystemComesOutAsPutIn) {
    const struct {
        const char* name;
        FileSystemImage (*make)(const TempDir&, const std::string&);
    } cases[] = {
        {"FAT", MakeFat},
        {"ext4", MakeExt4},
        {"NTFS", MakeNtfs},
        {"ISO 9660", MakeIso},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileSystemImage image = c.make(dir, std::string(c.name) + ".img");
        // An image that could not be made counts as a failure, not a silent skip; the loop goes on
        // so that the other file systems are still tested.
        if (!image.skipReason.empty()) {
            ADD_FAILURE() << image.skipReason;
            continue;
        }
        const fs::path tree = image.path + ".tree";
        const fs::path target = dir.Path(std::string(c.name) + ".out");
        fs::create_directory(target);
        // One piece of a file was not rescued.
        const TestFile& hit = image.File(2);
        // The loss is stated in positions of the image, so bytes 1024 to 3071 of the file are
        // first looked up there. The image itself keeps its data: a copy that ignored this list
        // would deliver the original bytes and fail the comparison with zeros.
        const std::vector<ByteRange> lost =
            RangesOfFile(ScanRecords(image.path), hit.id, 1024, 2048);
        const auto files = ImageFiles::Open(image.path, lost);
        ASSERT_NE(files, nullptr);

        const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, target, options, host);

        EXPECT_FALSE(outcome.targetUnwritable);
        EXPECT_TRUE(outcome.failed.empty());
        for (const TestFile& file : image.files) {
            SCOPED_TRACE(file.path);
            // The leading slash has to go: joining a folder with an absolute path yields the
            // absolute path alone, and the test would read outside tree and target.
            const std::vector<char> put = ReadBytes((tree / file.path.substr(1)).string());
            const std::vector<char> copied = ReadBytes((target / file.path.substr(1)).string());
            EXPECT_EQ(copied, file.id == hit.id ? WithZeros(put, 1024, 2048) : put);
        }
        // Stops the test here if the count is wrong, since the next lines index the first entry.
        ASSERT_EQ(outcome.damaged.size(), 1u);
        EXPECT_EQ(outcome.damaged[0].path, hit.path);
        EXPECT_EQ(outcome.damaged[0].bytesLost, 2048);
        // One line per damaged file: its path without the leading slash, the total of bytes lost,
        // then the lost range as offset+length within the file, separated by tabs.
        EXPECT_EQ(Text(target / "DAMAGED-FILES.txt"),
                  "Files written with their lost bytes as zeros:\n" + hit.path.substr(1) +
                      "\t2048\t1024+2048\n");
        // The damaged file counts as copied too.
        EXPECT_EQ(outcome.filesCopied, static_cast<std::int64_t>(image.files.size()));
        EXPECT_EQ(host.lastProgress[0], host.lastProgress[1]) << "bytes done and total";
    }
}

TEST_F(CopyFilesOutTest, LinksSparseFilesAndTimesOfExt4) {
    const fs::path tree = dir.Path("tree");
    fs::create_directories(tree / "photos" / "2024");
    WritePatternFile((tree / "photos" / "2024" / "a.jpg").string(), 1, 4096);
    // Relative to photos this leads to photos/2024/a.jpg, which is inside the copy whether it
    // starts at the root or at /photos.
    fs::create_symlink("2024/a.jpg", tree / "photos" / "latest.jpg");
    fs::create_symlink("/etc/passwd", tree / "photos" / "outside");
    // Two steps up from photos climb above the root of the tree. The target need not exist for the
    // link to be made.
    fs::create_symlink("../../secret", tree / "photos" / "up");
    {
        std::ofstream sparse(tree / "sparse.bin", std::ios::binary);
        // Seeking past the end leaves a hole: the file is 3,145,731 bytes long, but only the last
        // three were written.
        sparse.seekp(3 * 1024 * 1024);
        sparse << "end";
    }
    const fs::file_time_type when = fs::last_write_time(tree / "photos" / "2024" / "a.jpg");
    const std::string image = dir.Path("ext4.img");
    // The -d option fills the image from the folder while formatting, so nothing has to be
    // mounted.
    ASSERT_TRUE(RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree.string(), image, "16M"}));
    const auto files = ImageFiles::Open(image, {});
    ASSERT_NE(files, nullptr);

    const fs::path all = dir.Path("all");
    const fs::path photos = dir.Path("photos-only");
    fs::create_directory(all);
    // The second copy gets a folder of its own; in a shared one it would meet the files of the
    // first and, with the host's default answer, skip them.
    fs::create_directory(photos);
    const CopyOutOutcome whole = CopyFilesOut(*files, {{0, "/", ""}}, all, options, host);
    const CopyOutOutcome part = CopyFilesOut(*files, {{0, "/photos", ""}}, photos, options, host);

    EXPECT_EQ(ReadBytes((all / "sparse.bin").string()), ReadBytes((tree / "sparse.bin").string()));
    // Small ext4 file systems keep whole seconds.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(
                  fs::last_write_time(all / "photos" / "2024" / "a.jpg")),
              std::chrono::floor<std::chrono::seconds>(when));
    // A link inside what is copied is a link; one out of it is not written.
    EXPECT_EQ(fs::read_symlink(all / "photos" / "latest.jpg"), "2024/a.jpg");
    // The chosen folder keeps its own name below the target, hence photos twice in this path.
    EXPECT_EQ(fs::read_symlink(photos / "photos" / "latest.jpg"), "2024/a.jpg");
    for (const fs::path& root : {all, photos}) {
        // symlink_status looks at the link itself. Following it would call a dangling link absent
        // even if the copy had written it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "photos" / "outside")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "photos" / "up")));
    }
    EXPECT_EQ(whole.linksSkipped, (std::vector<std::string>{"/photos/outside -> /etc/passwd",
                                                            "/photos/up -> ../../secret"}));
    EXPECT_EQ(part.linksSkipped.size(), 2u);
    // Skipped links are also noted in the report, on lines starting with #, although no bytes were
    // lost.
    EXPECT_NE(Text(all / "DAMAGED-FILES.txt").find("# link not copied: /photos/outside"),
              std::string::npos);
}

TEST_F(CopyFilesOutTest, LongFatNamesAndNtfsStreams) {
    const std::string longName = "Holiday photos by the sea, day one (all of them).jpeg";
    const std::string content = dir.Path("content");
    const std::string stream = dir.Path("stream");
    WritePatternFile(content, 1, 4096);
    WritePatternFile(stream, 2, 2048);
    const std::string fat = dir.Path("long.img");
    ASSERT_TRUE(RunTool({"mkfs.vfat", "-C", fat, "8192"}));
    ASSERT_TRUE(RunTool({"mcopy", "-i", fat, content, "::" + longName}));
    // The stream beside the content of notes.txt is no file of its own, nor part of it.
    const std::string ntfs = dir.Path("streams.img");
    // mkntfs formats a file that already exists, so the image gets its size first.
    ASSERT_TRUE(RunTool({"truncate", "-s", "8M", ntfs}));
    ASSERT_TRUE(RunTool({"mkntfs", "-q", "-F", "-Q", ntfs}));
    ASSERT_TRUE(RunTool({"ntfscp", ntfs, content, "notes.txt"}));
    // The stream has another pattern and length than the content, so mixing the two would show in
    // the comparison of bytes.
    ASSERT_TRUE(RunTool({"ntfscp", "-N", "secret", ntfs, stream, "notes.txt"}));
    const struct {
        const char* name;
        std::string image;
        std::string written;
    } cases[] = {{"FAT", fat, longName}, {"NTFS", ntfs, "notes.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = ImageFiles::Open(c.image, {});
        ASSERT_NE(files, nullptr);
        const fs::path target = dir.Path(std::string(c.name) + ".out");
        fs::create_directory(target);

        const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, target, options, host);

        // The exact list also proves that no DAMAGED-FILES.txt appears when there is nothing to
        // report.
        EXPECT_EQ(FilesBelow(target), std::vector<std::string>{c.written});
        EXPECT_EQ(ReadBytes((target / c.written).string()), ReadBytes(content));
        EXPECT_TRUE(outcome.renamed.empty());
    }
}

// Long names of FAT are stored as UTF-16 in entries of their own, which a damaged or crafted
// card can fill with anything: here "../x/" and a name of 400 bytes in UTF-8.
TEST_F(CopyFilesOutTest, CraftedNamesNeverEscapeTheTarget) {
    const std::string image = dir.Path("crafted.img");
    const std::string content = dir.Path("content");
    WritePatternFile(content, 1, 1024);
    const std::string longName = std::string(200, 'a') + ".txt";
    ASSERT_TRUE(RunTool({"mkfs.vfat", "-C", image, "8192"}));
    ASSERT_TRUE(RunTool({"mcopy", "-i", image, content, "::abcdefghijk.txt"}));
    ASSERT_TRUE(RunTool({"mcopy", "-i", image, content, "::" + longName}));
    // The folder entries lie before the files' data: patch the names there.
    std::vector<char> bytes = ReadBytes(image);
    // Marks where the first pattern file's content begins; both patches below stay in front of it,
    // so file data is left alone.
    const auto data = std::search(bytes.begin(), bytes.end(), "TBRK", "TBRK" + 4);
    // Little-endian UTF-16 for ASCII text only: each character is followed by a zero byte, so "ab"
    // becomes four bytes.
    const auto Utf16 = [](const std::string& text) {
        std::string wide;
        for (const char c : text)
            wide += std::string{c, '\0'};
        return wide;
    };
    // A long-name entry stores its first five characters side by side and the rest further on, so
    // five is the longest start of the name that can be found in one piece.
    const std::string plain = Utf16("abcde");
    const auto first = std::search(bytes.begin(), data, plain.begin(), plain.end());
    ASSERT_NE(first, data);
    // Also five characters, so it overwrites exactly the ten bytes found. The checksum in
    // long-name entries covers the short name only and stays valid.
    const std::string crafted = Utf16("../x/");
    std::copy(crafted.begin(), crafted.end(), first);
    for (auto at = bytes.begin(); at + 1 < data; ++at)
        if (at[0] == 'a' && at[1] == '\0')
            at[0] = '\xE9'; // é
    WriteBytes(image, bytes);
    const auto files = ImageFiles::Open(image, {});
    ASSERT_NE(files, nullptr);
    const fs::path target = dir.Path("out");
    fs::create_directory(target);
    // Taken after the target was created, so the copy may add nothing at all to this list.
    std::vector<fs::path> before;
    for (const auto& entry : fs::directory_iterator(dir.Root()))
        before.push_back(entry.path());

    const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, target, options, host);

    // The library reads no more of a long name than fits its buffer; whatever it gives is
    // cut to what a Linux name holds, between characters.
    const std::vector<std::string> written = FilesBelow(target);
    ASSERT_EQ(written.size(), 3u);
    // Both slashes of "../x/" became underscores, which leaves one plain file name with no folder
    // part.
    EXPECT_EQ(written[0], ".._x_fghijk.txt");
    EXPECT_EQ(written[1], "DAMAGED-FILES.txt");
    const std::string& accented = written[2];
    EXPECT_LE(accented.size(), 255u);
    // The lower bound catches a name cut much shorter than the limit demands.
    EXPECT_GE(accented.size(), 250u);
    // Each é takes two bytes in UTF-8, so every pair up to the dot must be whole; a cut through a
    // character would break the pattern.
    for (std::size_t at = 0; at + 1 < accented.size() && accented[at] != '.'; at += 2)
        EXPECT_EQ(accented.substr(at, 2), "\xC3\xA9") << at;
    EXPECT_EQ(outcome.renamed.size(), 2u);
    std::vector<fs::path> after;
    for (const auto& entry : fs::directory_iterator(dir.Root()))
        after.push_back(entry.path());
    EXPECT_EQ(after, before) << "something was written beside the target";
    // This is where "../x/" would have led from the target.
    EXPECT_FALSE(fs::exists(dir.Root() / "x"));
}

TEST_F(CopyFilesOutTest, ExistingFilesAreReplacedKeptOrSkippedAsAnswered) {
    const FileSystemImage image = MakeExt4(dir);
    ASSERT_TRUE(image.skipReason.empty()) << image.skipReason;
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_NE(files, nullptr);
    const std::vector<char> original = ReadBytes(image.path + ".tree/a.bin");
    const std::vector<char> old = {'o', 'l', 'd'};
    const struct {
        const char* name;
        CopyOutHost::Existing answer;
        std::vector<std::string> names; // in the target afterwards
        bool replaced;
    } cases[] = {
        {"Replace", CopyOutHost::Existing::Replace, {"a.bin"}, true},
        {"KeepBoth", CopyOutHost::Existing::KeepBoth, {"a (2).bin", "a.bin"}, false},
        {"Skip", CopyOutHost::Existing::Skip, {"a.bin"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir.Path(c.name);
        fs::create_directory(target);
        // The old file must be in place before the copy starts, as it is what triggers the
        // question.
        WriteBytes((target / "a.bin").string(), old);
        host.answer = c.answer;
        host.asked.clear();

        const CopyOutOutcome outcome =
            CopyFilesOut(*files, {{0, "/a.bin", ""}}, target, options, host);

        EXPECT_EQ(host.asked, std::vector<std::string>{"a.bin"});
        // With KeepBoth the new file takes the numbered name and the old one keeps its own. "a
        // (2).bin" sorts first because a space comes before a dot.
        EXPECT_EQ(FilesBelow(target), c.names);
        EXPECT_EQ(ReadBytes((target / "a.bin").string()), c.replaced ? original : old);
        if (c.answer == CopyOutHost::Existing::KeepBoth) {
            EXPECT_EQ(ReadBytes((target / "a (2).bin").string()), original);
        }
        EXPECT_EQ(outcome.skipped.size(), c.answer == CopyOutHost::Existing::Skip ? 1u : 0u);
    }
}

TEST_F(CopyFilesOutTest, CancelRemovesTheHalfFileAndSaysSo) {
    const FileSystemImage image = MakeExt4(dir, "big.img", 16);
    ASSERT_TRUE(image.skipReason.empty()) << image.skipReason;
    const auto files = ImageFiles::Open(image.path, {});
    ASSERT_NE(files, nullptr);
    const fs::path target = dir.Path("out");
    fs::create_directory(target);
    // The copy is told to stop at the first report that counts any data, while the file is still
    // being written.
    host.stopAfterBytes = 1;

    const CopyOutOutcome outcome =
        CopyFilesOut(*files, {{0, "/sub/deep/c.bin", ""}}, target, options, host);

    EXPECT_TRUE(outcome.cancelled);
    // The path is relative to the target: a file chosen by itself lands there without the folders
    // sub and deep.
    EXPECT_EQ(outcome.removedPartial, "/c.bin");
    EXPECT_TRUE(FilesBelow(target).empty());
}

TEST_F(CopyFilesOutTest, NamesTheTargetCannotHoldAreChangedAndListed) {
    // Names a Linux file system can hold but a careless copy would trip over.
    const fs::path tree = dir.Path("names");
    fs::create_directories(tree);
    const std::string control = std::string("bell") + '\a' + ".txt";
    for (const std::string& name : {control, std::string("Read.me"), std::string("READ.ME")})
        WriteBytes((tree / name).string(), {'x'});
    const std::string image = dir.Path("names.img");
    ASSERT_TRUE(RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree.string(), image, "8M"}));
    const auto files = ImageFiles::Open(image, {});
    ASSERT_NE(files, nullptr);
    const fs::path target = dir.Path("out");
    fs::create_directory(target);

    const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, target, options, host);

    const std::vector<std::string> written = FilesBelow(target);
    EXPECT_NE(std::find(written.begin(), written.end(), "bell_.txt"), written.end());
    // Names that differ only in case stay apart, also where the target ignores case.
    const bool kept = std::find(written.begin(), written.end(), "Read (2).me") != written.end() ||
                      std::find(written.begin(), written.end(), "READ (2).ME") != written.end();
    // Either of the two names may be the one that gets the number, depending on which is copied
    // first.
    EXPECT_TRUE(kept) << testing::PrintToString(written);
    // The name with the bell character and one of the two that differ in case.
    EXPECT_EQ(outcome.renamed.size(), 2u);
    // The report names the original as every list does, its control characters escaped.
    EXPECT_NE(Text(target / "DAMAGED-FILES.txt")
                  .find("# renamed: /" + PrintableName(control) + " -> bell_.txt"),
              std::string::npos);
}

} // namespace
