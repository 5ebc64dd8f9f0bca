// The names an image's files are listed by, against 7-Zip's listing of the same image: long
// names on discs (Rock Ridge, Joliet), on FAT and ext4, folders nested, names with blanks
// and cases.

#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The folders above these files are not named here, yet they become entries too. A file's content
// is its own path, except "empty", which gets no bytes.
const std::vector<std::string> kTree = {
    "Long Folder Name/a file with a long name.txt",
    "Long Folder Name/Sub Folder Deep/inner file.dat",
    "MixedCase.Text",
    "empty",
};

std::string WriteTree(const TempDir& dir) {
    const std::string root = dir.Path("tree");
    for (const std::string& path : kTree) {
        // The parent of a top-level path is the root itself, so the root is made along the way.
        fs::create_directories(fs::path(root + "/" + path).parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before a
        // tool packs the tree.
        std::ofstream(root + "/" + path) << (path == "empty" ? "" : path);
    }
    return root;
}

// Walks volume 0 depth first and gathers full paths in one set. The recursion shares visits and
// paths, so a folder entered in one branch is known in the others.
void ListAll(ImageFiles& files, std::uint64_t folder, const std::string& path, int depth,
             FolderVisits& visits, std::set<std::string>& paths) {
    // Any answer but Now ends this branch, which keeps the recursion finite when folders lead back
    // to each other.
    if (visits.Enter(0, folder, depth) != FolderVisits::Visit::Now)
        return;
    // A folder that cannot be listed counts as empty here. Its missing names then show up in the
    // comparison with 7-Zip.
    for (const ImageEntry& entry : files.List(0, folder).value_or(std::vector<ImageEntry>{})) {
        // The root comes in as an empty path, so top-level names get no leading slash, as in
        // 7-Zip's paths.
        const std::string inside = path.empty() ? entry.name : path + "/" + entry.name;
        // Folders go in as well as files, since 7-Zip gives folders a "Path = " line too.
        paths.insert(inside);
        if (entry.type == ImageEntryType::Folder)
            ListAll(files, entry.address, inside, depth + 1, visits, paths);
    }
}

// 7-Zip's technical listing: one "Path = " line per entry, the archive's own first, and
// entries of its own making ("[SYS]/Journal") left out.
std::set<std::string> SevenZipPaths(const std::string& image) {
    // ToolOutput gives "" when 7zz fails. The set is then empty and the comparison fails instead
    // of passing unnoticed.
    std::istringstream listing(ToolOutput({"7zz", "l", "-slt", image}));
    std::set<std::string> paths;
    bool pastArchive = false;
    for (std::string line; std::getline(listing, line);) {
        // The dashes part the archive's own properties from its entries, so a "Path = " line
        // before them names the image file.
        if (line == "----------")
            pastArchive = true;
        if (pastArchive && line.starts_with("Path = ") && !line.starts_with("Path = [SYS]"))
            paths.insert(line.substr(7));
    }
    return paths;
}

struct ListingCase {
    const char* name;
    // Looked up before the test runs, which is skipped when the tool is not installed.
    std::string tool; // that makes the image
    // The commands that make the image at {image} from the tree at {tree}.
    std::vector<std::vector<std::string>> commands;

    friend void PrintTo(const ListingCase& test, std::ostream* out) { *out << test.name; }
};

// Works on its own copy of the command, so the case's marks stay in place. With the tree at
// /t/tree, "{tree}/empty" becomes "/t/tree/empty".
std::vector<std::string> Filled(std::vector<std::string> command, const std::string& image,
                                const std::string& tree) {
    for (std::string& word : command) {
        for (const auto& [mark, path] : {std::pair{"{image}", image}, std::pair{"{tree}", tree}}) {
            // Replaces the first occurrence of a mark in a word, so a command must not repeat a
            // mark within one word.
            if (const std::size_t at = word.find(mark); at != std::string::npos)
                word.replace(at, std::string(mark).size(), path);
        }
    }
    return command;
}

class Listing : public testing::TestWithParam<ListingCase> {};

// Builds one image from the tree, lists it through ImageFiles and through 7-Zip, and wants the
// same set of paths from both.
TEST_P(Listing, NamesTheFilesAs7ZipDoes) {
    if (const auto tool = MissingTool({GetParam().tool, "7zz"}); !tool.empty())
        GTEST_SKIP() << tool
                     << " is missing (Debian packages xorriso, dosfstools, mtools, "
                        "e2fsprogs, 7zip)";
    TempDir dir;
    const std::string tree = WriteTree(dir);
    const std::string image = dir.Path("image.img");
    // The order matters: for FAT the file system has to exist before mcopy can fill it.
    for (const std::vector<std::string>& command : GetParam().commands)
        ASSERT_TRUE(RunTool(Filled(command, image, tree)));

    const auto files = ImageFiles::Open(image, {});
    ASSERT_NE(files, nullptr);
    std::set<std::string> ours;
    FolderVisits visits;
    ListAll(*files, files->RootOf(0), "", 0, visits, ours);

    EXPECT_EQ(ours, SevenZipPaths(image));
    // Two empty sets would be equal as well, so one deeply nested file must be there by name.
    EXPECT_EQ(ours.count("Long Folder Name/Sub Folder Deep/inner file.dat"), 1u);
}

const std::vector<std::string> Iso = {"xorriso", "-as", "mkisofs", "-quiet"};

// Appends to a copy, which leaves the shared Iso words as they are for the next case.
std::vector<std::string> With(std::vector<std::string> command,
                              const std::vector<std::string>& more) {
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

INSTANTIATE_TEST_SUITE_P(
    Images, Listing,
    testing::Values(
        ListingCase{"RockRidge", "xorriso", {With(Iso, {"-R", "-o", "{image}", "{tree}"})}},
        ListingCase{"Joliet", "xorriso", {With(Iso, {"-J", "-o", "{image}", "{tree}"})}},
        ListingCase{
            "RockRidgeAndJoliet", "xorriso", {With(Iso, {"-R", "-J", "-o", "{image}", "{tree}"})}},
        ListingCase{"Fat",
                    "mcopy",
                    {{"mkfs.vfat", "-C", "{image}", "8192"},
                     {"mcopy", "-s", "-i", "{image}", "{tree}/Long Folder Name",
                      "{tree}/MixedCase.Text", "{tree}/empty", "::"}}},
        ListingCase{"Ext4",
                    "mke2fs",
                    {{"mke2fs", "-q", "-F", "-t", "ext4", "-d", "{tree}", "{image}", "8M"}}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What one test does to the record of /UPPER.TXT on a disc with primary names only.
struct RecordCase {
    const char* name;
    // Changes the record in place and must keep its size, because the result is copied back over
    // the same bytes of the image.
    void (*patch)(std::vector<char>& record);
    // The name the changed record must appear under in the listing.
    std::string listedAs;

    friend void PrintTo(const RecordCase& test, std::ostream* out) { *out << test.name; }
};

class DroppedRecords : public testing::TestWithParam<RecordCase> {};

// Records The Sleuth Kit does not believe are listed as entries of unknown state, and the
// entries after them are still listed.
TEST_P(DroppedRecords, AreListedAsUnknownAndHideNothing) {
    if (const auto tool = MissingTool({"xorriso"}); !tool.empty())
        GTEST_SKIP() << tool << " is missing (Debian package xorriso)";
    TempDir dir;
    const std::string tree = dir.Path("tree");
    fs::create_directories(tree);
    // ISO 9660 sorts a folder's records by name, so the changed record has one neighbour before it
    // and one after it.
    for (const char* name : {"AAA.TXT", "UPPER.TXT", "ZZZ.TXT"})
        std::ofstream(tree + "/" + name) << name;
    const std::string image = dir.Path("disc.iso");
    ASSERT_TRUE(RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-o", image, tree}));
    std::vector<char> bytes;
    {
        std::ifstream in(image, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Primary ISO 9660 names carry a version number, hence the ";1".
    const std::string identifier = "UPPER.TXT;1";
    const auto found =
        std::search(bytes.begin(), bytes.end(), identifier.begin(), identifier.end());
    ASSERT_NE(found, bytes.end());
    // In an ISO 9660 directory record the identifier starts at byte 33 and byte 0 holds the
    // record's length. The cast keeps a length above 127 from turning negative.
    std::vector<char> record(found - 33, found - 33 + static_cast<unsigned char>(*(found - 33)));
    GetParam().patch(record);
    std::copy(record.begin(), record.end(), found - 33);
    // Writes the whole image anew, and the stream closes here, before ImageFiles opens the file.
    std::ofstream(image, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const auto files = ImageFiles::Open(image, {});
    ASSERT_NE(files, nullptr);
    const auto root = files->List(0, files->RootOf(0));
    ASSERT_TRUE(root.has_value());
    std::map<std::string, ImageEntryState> states;
    for (const ImageEntry& entry : *root)
        states[entry.name] = entry.state;
    EXPECT_EQ(states["AAA.TXT"], ImageEntryState::Intact);
    // The library loses its way after the record and drops the next one too: listed, of
    // unknown state, since its content is not read past the library.
    EXPECT_EQ(states.count("ZZZ.TXT"), 1u);
    // Checked before the lookup below, since operator[] would add a missing name with a default
    // state.
    ASSERT_EQ(states.count(GetParam().listedAs), 1u) << testing::PrintToString(states);
    EXPECT_EQ(states[GetParam().listedAs], ImageEntryState::Unknown);
}

INSTANTIATE_TEST_SUITE_P(Records, DroppedRecords,
                         testing::Values(RecordCase{"SizeOf4GiB",
                                                    [](std::vector<char>& record) {
                                                        // Bytes 10 to 17 hold the data length twice, in
                                                        // little and then big endian order. Filled with
                                                        // 0xff, both read 4294967295.
                                                        std::fill(record.begin() + 10,
                                                                  record.begin() + 18, '\xff');
                                                    },
                                                    "UPPER.TXT"},
                                         RecordCase{"NamedDot",
                                                    [](std::vector<char>& record) {
                                                        // Byte 32 is the identifier's length. With 1 there,
                                                        // the name is just the byte at 33 and the rest of
                                                        // the old name no longer counts.
                                                        record[32] = 1;
                                                        record[33] = '.';
                                                    },
                                                    "."}),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
