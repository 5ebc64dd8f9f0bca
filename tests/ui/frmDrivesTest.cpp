// The drive chooser on the real disk service (system bus, udev, polkit and UDisks2, brought
// up by the test), with loop devices made by the test as the drives.

#include "ui/frmDrives.h"

#include "lang/mdlLang.h"
#include "platform/FileSystem.h"
#include "settings/mdlOptions.h"
#include "tests/support/DiskServiceStack.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxAnswerer.h"
#include "ui/DriveList.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/frmMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr int HotPlugPatience = 5000; // milliseconds; UDisks2 takes about half a second

const DriveEntry* Find(const DriveList& drives, const std::string& node) {
    for (const DriveEntry& drive : drives.Entries())
        if (drive.node.toStdString() == node)
            return &drive;
    return nullptr;
}

QTreeWidgetItem* Row(frmDrives& dialog, const std::string& node) {
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwDrives"));
    const QList<QTreeWidgetItem*> found =
        list->findItems(QString::fromStdString(node), Qt::MatchExactly | Qt::MatchRecursive, 3);
    return found.isEmpty() ? nullptr : found.front();
}

class frmDrivesTest : public testing::Test {
protected:
    void SetUp() override {
        Language().LocaleID(1033);
        if (!stack.Running()) {
            GTEST_SKIP() << stack.SkipReason();
        }
    }

    // A file of the given size for a loop device.
    std::string Image(const std::string& name, int mebibytes) {
        const std::string path = dir.Path(name);
        EXPECT_EQ(
            RunCommand("truncate -s " + std::to_string(mebibytes) + "M '" + path + "'").status, 0);
        return path;
    }

    DiskServiceStack stack;
    TempDir dir;
};

TEST_F(frmDrivesTest, ListsDrivesWithTheirPartitionsAndFollowsHotPlug) {
    // A disk with a partition table and a labelled FAT file system in its one partition.
    const std::string disk = Image("disk.img", 40);
    ASSERT_EQ(RunCommand("echo 'start=2048, type=c' | sfdisk -q '" + disk + "'").status, 0);
    LoopDevice first(disk, {.readOnly = false, .partitions = true});
    if (first.Path().empty()) {
        GTEST_SKIP() << first.SkipReason();
    }
    const std::string partition = first.Partition(1);
    ASSERT_FALSE(partition.empty());
    ASSERT_EQ(RunCommand("mkfs.vfat -n PHOTOS '" + partition + "'").status, 0);
    DiskServiceStack::Settle();

    DriveList drives;
    ASSERT_TRUE(drives.Available());
    const DriveEntry* listed = Find(drives, first.Path());
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->kind, DriveEntry::Kind::Loop);
    EXPECT_EQ(listed->size, 40 * 1024 * 1024);
    ASSERT_EQ(listed->partitions.size(), 1);
    EXPECT_EQ(listed->partitions[0].node.toStdString(), partition);
    EXPECT_EQ(listed->partitions[0].number, 1);
    EXPECT_EQ(listed->partitions[0].label, "PHOTOS");
    EXPECT_EQ(listed->partitions[0].fileSystem, "vfat");

    frmDrives dialog(nullptr, drives);
    dialog.show();
    QTreeWidgetItem* row = Row(dialog, first.Path());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), "41.9 MB");
    EXPECT_EQ(row->text(2), "Loop device");
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_EQ(row->child(0)->text(0), "Partition 1 \u2013 PHOTOS (vfat)");

    // A drive plugged in while the chooser is open appears in it, and goes when unplugged;
    // the selection stays where it was.
    dialog.Select(QString::fromStdString(partition));
    std::optional<LoopDevice> second(std::in_place, Image("second.img", 8));
    ASSERT_FALSE(second->Path().empty());
    const std::string secondPath = second->Path();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Row(dialog, secondPath) != nullptr; }, HotPlugPatience));
    EXPECT_NE(Find(drives, secondPath), nullptr);
    second.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Row(dialog, secondPath) == nullptr; }, HotPlugPatience));

    // OK takes the selected partition's node.
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(dialog.Chosen().toStdString(), partition);
}

// Without the disk service the button says why, and the path box keeps what was typed.
TEST(frmDrivesWithoutService, TheDriveButtonSaysWhyAndChangesNothing) {
    ScopedEnvironment environment;
    environment.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
    Options() = OptionSet{};
    Language().LocaleID(1033);
    StoreMessageBoxCaptions();
    frmMain window([] {}, LocalFileSystem());
    window.show();
    auto* from = window.findChild<QLineEdit*>(QStringLiteral("txtFrom"));
    from->setText(QStringLiteral("/dev/sdz"));

    BoxAnswerer answerer;
    answerer.ClickAt(0);
    window.findChild<QPushButton*>(QStringLiteral("cmdFromDrive"))->click();

    ASSERT_EQ(answerer.boxes.size(), 1);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), Language().LoadString(252));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(from->text(), "/dev/sdz");
}

} // namespace
