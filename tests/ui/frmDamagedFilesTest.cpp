// The damaged-files dialog on a real FAT image made by the test, with a rescue map the test
// writes: the list it shows, its sorting, what it copies and saves, and a message for each
// image it cannot list.
#include "ui/frmDamagedFiles.h"

#include "lang/mdlLang.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"
#include "tests/ui/WindowProbe.h"
#include "ui/DamageScan.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Takes the text of the first three columns of the top-level rows, from top to bottom, so a
// comparison checks the sort order as well as the content. The list must exist in the dialog,
// since the pointer is used without a check.
Rows RowsOf(const QWidget& dialog, const char* list) {
    Rows rows;
    const auto* tree = dialog.findChild<QTreeWidget*>(QLatin1String(list));
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = tree->topLevelItem(row);
        rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                        item->text(2).toStdString()});
    }
    return rows;
}

// A click on a column's header, as a person sorts the list.
void ClickHeader(QWidget& dialog, int column) {
    QHeaderView* header = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"))->header();
    // The middle of the section is clicked because a press near its edge would start a column
    // resize instead of a sort. Section positions are in viewport coordinates, so the click goes
    // to the header's viewport.
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

// Shows the dialog and waits for its check to end, when Cancel turns into Close.
void ShowAndWait(frmDamagedFiles& dialog) {
    dialog.show();
    // qWaitFor keeps the event loop running, which the window needs to hear from the checking
    // thread. The caption changes for a failed check too, so this also serves the tests that
    // expect no list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Caption(dialog, "cmdClose") == "Close"; }, 30000));
}

// Gives each test its own FAT image and the record map that turns places in a file into places in
// the image. A test then writes a rescue map beside the image before it opens a dialog.
class frmDamagedFilesTest : public testing::Test {
protected:
    void SetUp() override {
        Language().LocaleID(1033);
        fat = MakeFat(dir, "disk.img");
        // The skip leaves SetUp at once and the test body does not run, so no test sees records or
        // length unset.
        if (!fat.skipReason.empty())
            GTEST_SKIP() << fat.skipReason;
        records = ScanRecords(fat.path);
        // The rescue map is written for this size; a map for another size is refused as not
        // fitting, as the last test shows.
        length = static_cast<std::int64_t>(std::filesystem::file_size(fat.path));
    }

    // Loses bytes [from, from + length) of each test file given by id.
    void LoseFileBytes(const std::vector<std::array<std::int64_t, 3>>& losses) {
        std::vector<ByteRange> lost;
        for (const auto& [id, from, count] : losses) {
            // A file may lie in several pieces of the image, so one loss can add more than one
            // range. The ids used here are 1 for /a.bin, 2 for /sub/b.bin and 3 for
            // /sub/deep/c.bin.
            const auto pieces = RangesOfFile(records, static_cast<std::uint32_t>(id), from, count);
            lost.insert(lost.end(), pieces.begin(), pieces.end());
        }
        // The name is the image's own with ".map" added, where the dialog looks when it is given
        // no map.
        ASSERT_TRUE(WriteRescueMap(fat.path + ".map", length, lost));
    }

    // Declared first, so it outlives the other members; the image and its maps lie in it.
    TempDir dir;
    FileSystemImage fat;
    RecordMap records;
    std::int64_t length = 0;
};

TEST_F(frmDamagedFilesTest, ListsTheDamagedFilesSortedByBytesLostAndCopiesThem) {
    // Each entry is id, first byte and count. The losses are 4,096, 1,000 and 5,008 bytes, given
    // neither in rising nor in falling order, so the order of the rows must come from the dialog's
    // sorting. The 5,008 bytes are the whole of /sub/b.bin.
    LoseFileBytes({{1, 0, 4096}, {3, 8192, 1000}, {2, 0, 5008}});
    frmDamagedFiles dialog(nullptr, fat.path);
    ShowAndWait(dialog);

    EXPECT_EQ(RowsOf(dialog, "tvwFiles"), (Rows{{"/sub/b.bin", "5,008", "5,008"},
                                                {"/a.bin", "10,000", "4,096"},
                                                {"/sub/deep/c.bin", "70,000", "1,000"}}));
    // The list opens sorted by this column with the largest loss first, so a click on it reverses
    // the order. As numbers 1,000 comes before 4,096 and 5,008.
    ClickHeader(dialog, 2);
    EXPECT_EQ(RowsOf(dialog, "tvwFiles"), (Rows{{"/sub/deep/c.bin", "70,000", "1,000"},
                                                {"/a.bin", "10,000", "4,096"},
                                                {"/sub/b.bin", "5,008", "5,008"}}));
    ClickHeader(dialog, 0);
    EXPECT_EQ(RowsOf(dialog, "tvwFiles"), (Rows{{"/a.bin", "10,000", "4,096"},
                                                {"/sub/b.bin", "5,008", "5,008"},
                                                {"/sub/deep/c.bin", "70,000", "1,000"}}));
    // Only file contents were lost, no folder block, so neither the list of structures nor the
    // note about an incomplete list has a reason to show.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("tvwStructures"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("lblPartial"))->isVisible());

    // Emptied first, so that the text read below can only come from the click on Copy.
    QGuiApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdCopy"))->click();
    // The copied lines hold bytes lost, size and path, separated by tabs. The numbers have no
    // thousands separators, unlike those in the list, and the rows stand in the order the last
    // click gave.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "4096\t10000\t/a.bin\n5008\t5008\t/sub/b.bin\n1000\t70000\t/sub/deep/c.bin\n");
}

// Save writes what Copy copies, and never over the image or its map.
TEST_F(frmDamagedFilesTest, SavesTheListButNeverOverTheImageOrItsMap) {
    LoseFileBytes({{1, 0, 16}});
    frmDamagedFiles dialog(nullptr, fat.path);
    ShowAndWait(dialog);
    // Read before any save, so the comparison at the end shows that the refused saves left the
    // image's bytes alone.
    const std::vector<char> image = ReadBytes(fat.path);

    EXPECT_TRUE(dialog.SaveList(dir.Path("list.txt")));
    const std::vector<char> saved = ReadBytes(dir.Path("list.txt"));
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "16\t10000\t/a.bin\n");
    EXPECT_EQ(QString::fromStdString(std::string(saved.begin(), saved.end())), dialog.ListText());
    EXPECT_FALSE(dialog.SaveList(fat.path));
    EXPECT_FALSE(dialog.SaveList(fat.path + ".map"));
    // The path is a folder, which cannot be opened for writing as a file, so the save reports
    // failure by its result.
    EXPECT_FALSE(dialog.SaveList(dir.Path(".")));
    EXPECT_EQ(ReadBytes(fat.path), image);
}

// A lost folder block makes the files in it unnamed: the folder is listed apart from the
// files, and the list says that it may be incomplete, also in what it copies.
TEST(frmDamagedFiles, ShowsTheStructuresApartAndThatTheListMayBeIncomplete) {
    Language().LocaleID(1033);
    TempDir dir;
    const FileSystemImage ext4 = MakeExt4(dir, "disk.img");
    if (!ext4.skipReason.empty())
        GTEST_SKIP() << ext4.skipReason;
    const ByteRange folder = ExtDirectoryBlock(ext4.path, "/sub");
    ASSERT_GE(folder.start, 0);
    // File 1 is /a.bin here as well. It loses its first 2,048 bytes, so the dialog has one damaged
    // file to list beside the damaged folder.
    std::vector<ByteRange> lost = RangesOfFile(ScanRecords(ext4.path), 1, 0, 2048);
    lost.push_back(folder);
    ASSERT_TRUE(WriteRescueMap(ext4.path + ".map",
                               static_cast<std::int64_t>(std::filesystem::file_size(ext4.path)),
                               lost));
    frmDamagedFiles dialog(nullptr, ext4.path);
    ShowAndWait(dialog);

    const std::string note = "The list may be incomplete: files in a damaged folder or file "
                             "system, or only on a disc's UDF side, cannot be named.";
    EXPECT_EQ(RowsOf(dialog, "tvwFiles"), (Rows{{"/a.bin", "10,000", "2,048"}}));
    EXPECT_EQ(RowsOf(dialog, "tvwStructures"), (Rows{{"/sub/", "1,024", "1,024"}}));
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("tvwStructures"))->isVisible());
    EXPECT_EQ(Caption(dialog, "lblPartial"), note);
    // Folders follow the files, marked by the word "folder" in place of the closing slash the list
    // shows. The note comes last behind "# ", which sets it apart from the data lines.
    EXPECT_EQ(dialog.ListText().toStdString(),
              "2048\t10000\t/a.bin\n1024\t1024\tfolder /sub\n# " + note + "\n");
}

// Cancel reaches the check on its thread, which then ends with what it found, marked as
// stopped early, and says so on the window's thread.
TEST_F(frmDamagedFilesTest, ACancelledCheckEndsMarkedAsStoppedEarly) {
    LoseFileBytes({{1, 0, 4096}});
    DamageScan scan;
    // The spy must exist before Start, or a check that ends quickly could send its signal unheard.
    QSignalSpy finished(&scan, &DamageScan::finished);
    // Cancelling before Start makes the outcome certain, since the check cannot win a race and
    // finish first. It also requires that Start keeps an earlier Cancel.
    scan.Cancel();
    scan.Start(fat.path, "");
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(scan.Running());
    // Stopping early does not count as a problem; it is one bit among the reasons why a report is
    // partial. Masking that bit leaves the check open to other reasons.
    EXPECT_EQ(scan.Result().problemId, 0);
    EXPECT_NE(scan.Result().report.partialReasons & PartialCancelled, 0U);
    EXPECT_TRUE(scan.Result().report.files.empty());
}

// Each case leads to an empty list for a different reason, and the status line must name that
// reason. The check must still end normally, because ShowAndWait waits for Close.
TEST_F(frmDamagedFilesTest, SaysWhyThereIsNoList) {
    const std::string zeros = dir.Path("zeros.img");
    ASSERT_TRUE(RunTool({"truncate", "-s", "1M", zeros}));
    // 1M for truncate is 1,048,576 bytes, the same as 1 << 20. The map therefore fits the image,
    // and the missing file system is the one thing left to report.
    ASSERT_TRUE(WriteRescueMap(zeros + ".map", 1 << 20, {{0, 4096}}));
    ASSERT_TRUE(WriteRescueMap(fat.path + ".map", length, {}));
    // A map 512 bytes shorter than the image stands for one that belongs to another source.
    ASSERT_TRUE(WriteRescueMap(dir.Path("short.map"), length - 512, {}));
    // A map named outright counts even though a fitting one lies beside the image: none.map is
    // reported as not found although the image has its own map.
    const struct {
        const char* name;
        std::string image;
        std::string map;
        std::string status;
    } cases[] = {
        {"NothingLost", fat.path, "", "No file lost bytes."},
        {"NoMap", fat.path, dir.Path("none.map"),
         "No rescue map was found for this image (" + dir.Path("none.map") +
             "), so what was lost is not known."},
        {"NotFitting", fat.path, dir.Path("short.map"),
         "The rescue map " + dir.Path("short.map") +
             " does not fit this image: it is damaged, or it belongs to a source of another size."},
        {"NotAFileSystem", zeros, "", "No file system was found in the image."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmDamagedFiles dialog(nullptr, c.image, c.map);
        ShowAndWait(dialog);

        EXPECT_EQ(Caption(dialog, "lblStatus"), c.status);
        EXPECT_TRUE(RowsOf(dialog, "tvwFiles").empty());
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("cmdCopy"))->isEnabled());
    }
}

} // namespace
