// The sentences that end a rescue, for every way it can come out.
#include "filesystems/RescueSummary.h"

#include "lang/LanguageSources.h"
#include "lang/LanguageWords.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

// A size of -1 stands for an unknown one, which the sentence shows as "?".
DamagedEntry File(const std::string& path, std::int64_t lost, std::int64_t size) {
    return {.kind = EntryKind::File, .volume = 0, .path = path, .size = size, .bytesLost = lost};
}

// Wraps the files as a report with no damaged structures and no problem set, so an empty list can
// mean that no file was hit.
DamagedFilesOfImage Listed(std::vector<DamagedEntry> files) {
    DamagedFilesOfImage damage;
    damage.report.files = std::move(files);
    return damage;
}

TEST(RescueSummaryTest, SaysWhereTheCopyIsAndWhatItLostDownToTheFiles) {
    LoadLanguageSources(Language(), "");
    // The expected sentences contain formatted numbers such as 3.30 MB, so the separators are
    // fixed before any summary is made.
    SetNumberSeparators({",", "."});
    const SummaryWords words{TextsOf(Language()), {}};
    DamagedFilesOfImage noFileSystem;
    // A problem together with an empty report must not lead to the sentence that no file lost
    // bytes.
    noFileSystem.problemId = 1;
    // Two more than the five files the sentence names, so the expected text ends in "and 2 more".
    std::vector<DamagedEntry> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(File("/DCIM/IMG_000" + std::to_string(i) + ".JPG", 512, 2'000'000));
    // No file is listed, but a directory is damaged, so files may be missing from the list and the
    // summary must not say that none was hit.
    DamagedFilesOfImage directoryHit = Listed({});
    directoryHit.report.structures.push_back({.kind = EntryKind::Directory, .path = "/DCIM"});

    const struct {
        const char* name;
        // Path, bytes lost, total bytes and bytes left unread, in this order. 512 lost of 100,000
        // is 0.512%, shown as 0.51%.
        RescueOutcome outcome;
        // Left empty where there is no report at all, which reaches RescueSummary as a null
        // pointer and not as an empty list.
        std::optional<DamagedFilesOfImage> damage;
        std::vector<std::string> sentences;
    } cases[] = {
        {"EverythingCopied",
         {"/home/ann/card.img", 0, 1'000'000, 0},
         {},
         {"Copied to /home/ann/card.img.", "Everything was copied."}},
        {"FilesOnly",
         {"card.img", 0, 1'000'000, 250'000},
         {},
         {"Copied to card.img.", "The rest of the source, 250 kB, was left unread."}},
        {"TwoFilesLostBytes",
         {"card.img", 66'048, 268'435'456, 0},
         Listed({File("/DCIM/IMG_0003.JPG", 65'536, 3'300'000), File("/report.pdf", 512, -1)}),
         {"Copied to card.img.",
          "Files that lost bytes: IMG_0003.JPG (65.5 kB of 3.30 MB), report.pdf (512 B of ?)."}},
        {"ManyFilesAreCounted",
         {"card.img", 3584, 268'435'456, 0},
         Listed(seven),
         {"Copied to card.img.",
          "Files that lost bytes: IMG_0001.JPG (512 B of 2.00 MB), IMG_0002.JPG (512 B of 2.00 "
          "MB), "
          "IMG_0003.JPG (512 B of 2.00 MB), IMG_0004.JPG (512 B of 2.00 MB), IMG_0005.JPG (512 B "
          "of 2.00 MB), and 2 more."}},
        {"NoFileHit",
         {"card.img", 512, 100'000, 0},
         Listed({}),
         {"Copied to card.img.", "512 bytes could not be copied (0.51%).",
          "No file lost any of them."}},
        {"AListThatMayMissFiles",
         {"card.img", 512, 100'000, 0},
         directoryHit,
         {"Copied to card.img.", "512 bytes could not be copied (0.51%)."}},
        {"NoFileSystemRead",
         {"disk.img", 512, 100'000, 0},
         noFileSystem,
         {"Copied to disk.img.", "512 bytes could not be copied (0.51%)."}},
        {"NameThatCouldBreakALine",
         {"a\nb.img", 0, 10, 0},
         {},
         {"Copied to a\\nb.img.", "Everything was copied."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentences are compared as a list, so their order and number count as well as their
        // words.
        EXPECT_EQ(RescueSummary(c.outcome, c.damage ? &*c.damage : nullptr, words), c.sentences);
    }
}

} // namespace
