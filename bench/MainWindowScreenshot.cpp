#include "bench/MainWindowScreenshot.h"

#include "bench/BenchFiles.h"
#include "bench/WindowPicture.h"
#include "platform/FileSystem.h"
#include "settings/mdlOptions.h"
#include "tests/support/DiskServiceStack.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ShellCommand.h"
#include "ui/DriveList.h"
#include "ui/frmDrives.h"
#include "ui/frmMain.h"
#include "ui/frmPassword.h"

#include <QLineEdit>
#include <cstdio>
#include <filesystem>

namespace {

bool Run(const std::string& command) {
    const CommandResult result = RunCommand(command);
    if (result.status != 0)
        std::fprintf(stderr, "%s failed: %s\n", command.c_str(), result.output.c_str());
    return result.status == 0;
}

} // namespace

int MakeMainWindowScreenshot(const std::string& path) {
    Options().FileFrom = "/dev/sdb";
    Options().FileTo = "/home/me/rescue/usb-stick.img";
    frmMain window([] {}, LocalFileSystem());
    window.show();
    return SaveWindowPicture(window, path);
}

int MakePasswordDialogScreenshot(const std::string& path) {
    frmPassword dialog(nullptr, {.drive = "/dev/sdb", .administrators = {"me"}});
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("secret"));
    dialog.show();
    return SaveWindowPicture(dialog, path);
}

int MakeDriveChooserScreenshot(const std::string& path) {
    const DiskServiceStack stack;
    if (!stack.Running()) {
        std::fprintf(stderr, "the disk service did not come up: %s\n", stack.SkipReason().c_str());
        return 1;
    }
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string card = dir.File("card.img");
    const std::string disk = dir.File("disk.img");
    if (dir.Path().empty() ||
        !Run("truncate -s 64M '" + card + "' && truncate -s 96M '" + disk + "'") ||
        !Run("echo 'start=2048, type=c' | sfdisk -q '" + card + "'") ||
        !Run("printf 'label: gpt\\nsize=40M\\n,\\n' | sfdisk -q '" + disk + "'"))
        return 1;
    const LoopDevice cardLoop(card, {.readOnly = false, .partitions = true});
    const LoopDevice diskLoop(disk, {.readOnly = false, .partitions = true});
    if (cardLoop.Partition(1).empty() || diskLoop.Partition(2).empty()) {
        std::fprintf(stderr, "no loop devices with partitions: %s\n",
                     cardLoop.SkipReason().c_str());
        return 1;
    }
    if (!Run("mkfs.vfat -n PHOTOS '" + cardLoop.Partition(1) + "'") ||
        !Run("mke2fs -q -t ext4 -L system '" + diskLoop.Partition(1) + "'") ||
        !Run("mke2fs -q -t ext4 -L home '" + diskLoop.Partition(2) + "'"))
        return 1;
    DiskServiceStack::Settle();

    const DriveList drives;
    frmDrives dialog(nullptr, drives);
    dialog.Select(QString::fromStdString(cardLoop.Path()));
    dialog.show();
    return SaveWindowPicture(dialog, path);
}
