// The files window on real FAT images with rescue maps written by the test: the tree and its
// states, deleted files, the damaged-only filter, copying out, and finding files by their
// content on a card formatted by mistake.

#include "ui/frmFiles.h"

#include "lang/mdlLang.h"
#include "tests/carving/FormattedCard.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"
#include "tests/ui/BoxAnswerer.h"
#include "ui/MessageBoxCaptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Searches the first column at every depth and returns the first match, or null if there is none.
// Names looked up this way should be unique in the tree.
QTreeWidgetItem* Item(QTreeWidget& list, const QString& name) {
    const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Opens the window on an image with one damaged file and hands it to the test once its tree is
// complete. The language, the box captions and the rescue map have to be in place before the
// window is made.
class frmFilesTest : public testing::Test {
protected:
    void SetUp() override {
        Language().LocaleID(1033);
        StoreMessageBoxCaptions();
        // The image is made while the fixture is constructed, so this is the first place where a
        // failure can turn into a skip. The window is then not created.
        if (!fat.skipReason.empty()) {
            GTEST_SKIP() << fat.skipReason;
        }
        // 1,000 bytes of /sub/deep/c.bin were not rescued.
        const auto lost = RangesOfFile(ScanRecords(fat.path), 3, 8192, 1000);
        ASSERT_TRUE(WriteRescueMap(fat.path + ".map",
                                   static_cast<std::int64_t>(fs::file_size(fat.path)), lost));
        // An optional lets the window be built here, after the preparations above, instead of
        // together with the other members.
        dialog.emplace(nullptr, fat.path);
        dialog->show();
        list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
        const auto* status = dialog->findChild<QLabel*>(QStringLiteral("lblStatus"));
        // The status line reaches this text when the tree is ready; reading the list sooner could
        // find it empty. The four files are a.bin, frag.bin, b.bin and c.bin, and c.bin is the
        // damaged one. A timeout prints the text the line had instead.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status->text() == "4 files, 1 of them damaged or of unknown state."; },
            30000))
            << status->text().toStdString();
    }

    // Must stay above fat, whose initializer writes into this folder; members are initialized in
    // the order they are declared.
    TempDir dir;
    FileSystemImage fat = MakeFat(dir, "card.img");
    std::optional<frmFiles> dialog;
    // Belongs to the dialog, so it is valid only while the dialog exists.
    QTreeWidget* list = nullptr;
};

TEST_F(frmFilesTest, ShowsTheTreeWithStatesAndFiltersTheDamaged) {
    // Sizes are decimal with three digits: 5,008 bytes read "5.01 kB". The share lost is rounded:
    // 1,000 of 70,000 bytes is 1.43%, shown as 1%. Folders have no size of their own, but their
    // state tells of damage further down.
    const struct {
        QString name;
        QString size;
        QString lost;
        QString state;
    } rows[] = {
        {"a.bin", "10.0 kB", "", "intact"},         {"frag.bin", "40.0 kB", "", "intact"},
        {"sub", "", "", "contains damaged files"},  {"b.bin", "5.01 kB", "", "intact"},
        {"deep", "", "", "contains damaged files"}, {"c.bin", "70.0 kB", "1.00 kB (1%)", "damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QTreeWidgetItem* item = Item(*list, row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(1), row.size);
        EXPECT_EQ(item->text(2), row.lost);
        EXPECT_EQ(item->text(4), row.state);
        // A damaged file is marked by an icon too, not by the word alone.
        const bool warned =
            item->icon(0).pixmap(16).toImage() ==
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16).toImage();
        // Icons have no comparison of their own, so their drawn images are compared. The folders
        // above c.bin say that they contain damaged files but must not carry the warning icon.
        EXPECT_EQ(warned, row.state == "damaged");
    }
    EXPECT_EQ(Item(*list, "c.bin")->parent(), Item(*list, "deep"));

    // The filter hides rows and does not remove them, so Item still finds the intact files. The
    // folders sub and deep must stay visible, or c.bin could not be reached.
    dialog->findChild<QCheckBox*>(QStringLiteral("chkDamagedOnly"))->setChecked(true);
    for (const auto& row : rows)
        EXPECT_EQ(Item(*list, row.name)->isHidden(), row.state == "intact")
            << row.name.toStdString();
}

TEST_F(frmFilesTest, CopiesTheSelectionAsksAboutExistingNamesAndSumsUp) {
    const fs::path out = dir.Path("out");
    fs::create_directory(out);
    // Puts another a.bin in the way, with content unlike the image's, so that an overwritten file
    // would be noticed.
    WriteBytes((out / "a.bin").string(), {'o', 'l', 'd'});
    Item(*list, "a.bin")->setSelected(true);
    Item(*list, "sub")->setSelected(true);
    Item(*list, "b.bin")->setSelected(true); // inside sub: copied with it, once

    BoxAnswerer answerer;
    // Answers are button positions in the order checked below: 0 is Replace, 1 Keep both and 2
    // Skip. They are set before the copy because the boxes open while CopySelectedTo runs.
    answerer.ClickAt(1).ClickAt(0); // keep both, then the summary's OK
    dialog->CopySelectedTo(QString::fromStdString(out.string()));

    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, "a.bin is in the target folder already.");
    EXPECT_EQ(answerer.boxes[0].buttons, QStringList({"&Replace", "&Keep both", "&Skip"}));
    // The total is 10,000 for a.bin, 5,008 for b.bin and 70,000 for c.bin, together 85,008 bytes.
    // Had b.bin been copied twice, the sum and the number of files would be higher.
    EXPECT_EQ(answerer.boxes[1].text.toStdString(),
              "Copied 3 files (85,008 bytes) into " + out.string() +
                  ".\n1 of them damaged: their lost bytes are zeros, listed in DAMAGED-FILES.txt.");
    // Holds the files as they were put into the image, for comparing the copies byte by byte.
    const std::string tree = fat.path + ".tree";
    EXPECT_EQ(ReadBytes((out / "a.bin").string()), (std::vector<char>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes((out / "a (2).bin").string()), ReadBytes(tree + "/a.bin"));
    EXPECT_EQ(ReadBytes((out / "sub" / "b.bin").string()), ReadBytes(tree + "/sub/b.bin"));
    // Damaged names are marked unless the box is cleared.
    EXPECT_TRUE(fs::exists(out / "sub" / "deep" / "c (damaged).bin"));
    EXPECT_TRUE(fs::exists(out / "DAMAGED-FILES.txt"));
}

} // namespace

namespace {

// The window waits for its tree: status is the line it ends on.
void WaitForTree(frmFiles& dialog, const QString& status) {
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblStatus"));
    // A failure here leaves only this function; the test that called it goes on and is reported as
    // failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == status; }, 30000))
        << label->text().toStdString();
}

// A deleted file must appear in the tree without changing the number of files or the state of its
// folder.
TEST(frmFilesDeleted, ShowsDeletedFilesGreyedAndCountsThemApart) {
    Language().LocaleID(1033);
    StoreMessageBoxCaptions();
    TempDir dir;
    const FileSystemImage fat = MakeFat(dir, "card.img");
    if (!fat.skipReason.empty())
        GTEST_SKIP() << fat.skipReason;
    WritePatternFile(dir.Path("gone.bin"), 11, 6000);
    // Copying a file in and deleting it again leaves its directory entry and data in the image,
    // since FAT only marks the entry and frees the clusters. The name is too long for the 8.3
    // form, so its long-name entries keep the whole name, where a short entry would lose its first
    // character.
    ASSERT_TRUE(RunTool({"mcopy", "-i", fat.path, dir.Path("gone.bin"), "::sub/deleted-one.bin"}));
    ASSERT_TRUE(RunTool({"mdel", "-i", fat.path, "::sub/deleted-one.bin"}));
    // Written after the image has been changed and without any lost range, so nothing may count as
    // damaged.
    ASSERT_TRUE(
        WriteRescueMap(fat.path + ".map", static_cast<std::int64_t>(fs::file_size(fat.path)), {}));
    frmFiles dialog(nullptr, fat.path);
    dialog.show();
    // Still four files: the deleted one is left out of the count.
    WaitForTree(dialog, "4 files, 0 of them damaged or of unknown state.");
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
    const QTreeWidgetItem* deleted = Item(*list, "deleted-one.bin");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->text(4), "deleted");
    // The grey is taken from the palette for disabled text, so the check holds under any colour
    // theme.
    EXPECT_EQ(deleted->foreground(0).color(),
              list->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(Item(*list, "sub")->text(4), "intact");

    // Selected itself, it is copied even with "Copy deleted files too" off.
    Item(*list, "deleted-one.bin")->setSelected(true);
    // The test does not create this folder, so the copy has to do it. With no name in the way, the
    // summary is the one box to answer.
    const std::string out = dir.Path("out");
    BoxAnswerer answerer;
    answerer.ClickAt(0);
    dialog.CopySelectedTo(QString::fromStdString(out));
    EXPECT_EQ(ReadBytes(out + "/deleted-one.bin"), ReadBytes(dir.Path("gone.bin")));
}

// Formatting leaves the tree without files while the pictures' data are still on the card. Finding
// by content must bring them back, together with their state from the rescue map.
TEST(frmFilesCarving, FindsTheFilesOfAFormattedCardAndShowsThemByKind) {
    Language().LocaleID(1033);
    StoreMessageBoxCaptions();
    // The search needs PhotoRec; a text that is not empty says why it cannot be used here, and
    // becomes the reason for the skip.
    if (const std::string missing = PhotoRecMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    const FormattedCard card = MakeFormattedCard(dir, 3);
    if (!card.skipReason.empty())
        GTEST_SKIP() << card.skipReason;
    // One of the three pictures loses a sector, and it must be before the window opens. It should
    // still be found, but marked as damaged.
    ASSERT_TRUE(LoseSectorOfPicture(card, 0, 1024));
    frmFiles dialog(nullptr, card.path);
    dialog.show();
    WaitForTree(dialog, "0 files, 0 of them damaged or of unknown state.");
    auto* carve = dialog.findChild<QPushButton*>(QStringLiteral("cmdCarve"));
    EXPECT_TRUE(carve->isEnabled());
    EXPECT_EQ(carve->text(), "Find files by their c&ontent...");

    const std::string out = dir.Path("found");
    BoxAnswerer answerer;
    answerer.ClickAt(0);
    dialog.FindByContentInto(QString::fromStdString(out));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "3 files were found by their content and written to " + out +
                  ".\n1 of them lie across bytes that were not rescued: their lost bytes are "
                  "zeros, and they are listed in DAMAGED-FILES.txt.");
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
    // Files found by content stand under a branch of their own, with one level for the kind and
    // the files below it.
    const QTreeWidgetItem* found = Item(*list, "Found by content");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->childCount(), 1);
    const QTreeWidgetItem* pictures = found->child(0);
    EXPECT_EQ(pictures->text(0), "BMP");
    ASSERT_EQ(pictures->childCount(), 3);
    // The states are collected and sorted because the order in which the pictures are listed says
    // nothing certain about which of them is damaged.
    QStringList states;
    for (int index = 0; index < 3; ++index) {
        states << pictures->child(index)->text(4);
        // The name in the list, joined to the target folder, must lead to a file that was really
        // written.
        EXPECT_TRUE(fs::exists(out + "/" + pictures->child(index)->text(0).toStdString()));
    }
    states.sort();
    EXPECT_EQ(states, QStringList({"damaged", "intact", "intact"}));

    dialog.findChild<QCheckBox*>(QStringLiteral("chkDamagedOnly"))->setChecked(true);
    // Counts the rows left visible, which shows that the filter also covers files added after the
    // tree was first built.
    int shown = 0;
    for (int index = 0; index < 3; ++index)
        shown += pictures->child(index)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
}

} // namespace
