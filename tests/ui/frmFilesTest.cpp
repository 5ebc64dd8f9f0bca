// The files window on a real FAT image with a rescue map written by the test: the tree and
// its states, the damaged-only filter, and copying out through the window.

#include "ui/frmFiles.h"

#include "lang/mdlLang.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"
#include "tests/ui/BoxAnswerer.h"
#include "ui/MessageBoxCaptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

QTreeWidgetItem* Item(QTreeWidget& list, const QString& name) {
    const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

class frmFilesTest : public testing::Test {
protected:
    void SetUp() override {
        Language().LocaleID(1033);
        StoreMessageBoxCaptions();
        if (!fat.skipReason.empty()) {
            GTEST_SKIP() << fat.skipReason;
        }
        // 1,000 bytes of /sub/deep/c.bin were not rescued.
        const auto lost = RangesOfFile(ScanRecords(fat.path), 3, 8192, 1000);
        ASSERT_TRUE(WriteRescueMap(fat.path + ".map",
                                   static_cast<std::int64_t>(fs::file_size(fat.path)), lost));
        dialog.emplace(nullptr, fat.path);
        dialog->show();
        list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
        const auto* status = dialog->findChild<QLabel*>(QStringLiteral("lblStatus"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status->text() == "4 files, 1 of them damaged or of unknown state."; },
            30000))
            << status->text().toStdString();
    }

    TempDir dir;
    FileSystemImage fat = MakeFat(dir, "card.img");
    std::optional<frmFiles> dialog;
    QTreeWidget* list = nullptr;
};

TEST_F(frmFilesTest, ShowsTheTreeWithStatesAndFiltersTheDamaged) {
    const struct {
        QString name;
        QString size;
        QString state;
    } rows[] = {
        {"a.bin", "10.0 kB", "intact"}, {"frag.bin", "40.0 kB", "intact"},
        {"sub", "", "damaged"},         {"b.bin", "5.01 kB", "intact"},
        {"deep", "", "damaged"},        {"c.bin", "70.0 kB", "damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QTreeWidgetItem* item = Item(*list, row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(1), row.size);
        EXPECT_EQ(item->text(3), row.state);
    }
    EXPECT_EQ(Item(*list, "c.bin")->parent(), Item(*list, "deep"));

    dialog->findChild<QCheckBox*>(QStringLiteral("chkDamagedOnly"))->setChecked(true);
    for (const auto& row : rows)
        EXPECT_EQ(Item(*list, row.name)->isHidden(), row.state != "damaged")
            << row.name.toStdString();
}

TEST_F(frmFilesTest, CopiesTheSelectionAsksAboutExistingNamesAndSumsUp) {
    const fs::path out = dir.Path("out");
    fs::create_directory(out);
    WriteBytes((out / "a.bin").string(), {'o', 'l', 'd'});
    Item(*list, "a.bin")->setSelected(true);
    Item(*list, "sub")->setSelected(true);
    Item(*list, "b.bin")->setSelected(true); // inside sub: copied with it, once

    BoxAnswerer answerer;
    answerer.ClickAt(1).ClickAt(0); // keep both, then the summary's OK
    dialog->CopySelectedTo(QString::fromStdString(out.string()));

    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, "a.bin is in the target folder already.");
    EXPECT_EQ(answerer.boxes[0].buttons, QStringList({"&Replace", "&Keep both", "&Skip"}));
    EXPECT_EQ(answerer.boxes[1].text.toStdString(),
              "Copied 3 files (85,008 bytes) into " + out.string() +
                  ".\n1 of them damaged: their lost bytes are zeros, listed in DAMAGED-FILES.txt.");
    const std::string tree = fat.path + ".tree";
    EXPECT_EQ(ReadBytes((out / "a.bin").string()), (std::vector<char>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes((out / "a (2).bin").string()), ReadBytes(tree + "/a.bin"));
    EXPECT_EQ(ReadBytes((out / "sub" / "b.bin").string()), ReadBytes(tree + "/sub/b.bin"));
    EXPECT_TRUE(fs::exists(out / "DAMAGED-FILES.txt"));
}

} // namespace
