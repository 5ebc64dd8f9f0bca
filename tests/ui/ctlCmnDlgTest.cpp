#include "ui/ctlCmnDlg.h"

#include "tests/support/TempDir.h"
#include "tests/ui/ModalAnswer.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The filter's name as the dialog shows it, with or without its patterns.
QString ShownName(const QString& filter) {
    return filter.section(QStringLiteral(" ("), 0, 0);
}

class ctlCmnDlgTest : public testing::Test {
protected:
    TempDir dir;
    QWidget holder;
    ctlCmnDlg chooser{&holder};

    ctlCmnDlgTest() {
        WriteBytes(dir.Path("image"), {'x'});
        WriteBytes(dir.Path("notes.txt"), {'x'});
    }
};

TEST_F(ctlCmnDlgTest, FileDialogsAreFilledFromTheProperties) {
    const struct {
        const char* name;
        bool save;
        int flags;
        QString filter;
        int filterIndex;
        QString title;
        QStringList expectedFilters;
        QString expectedSelected;
        QString expectedTitle;
        bool confirmsOverwrite;
        QFileDialog::FileMode mode;
    } cases[] = {
        {"OpenAllFiles",
         false,
         ctlCmnDlg::OFN_HIDEREADONLY,
         "All files|*.*",
         1,
         "",
         {"All files (*)"},
         "All files (*)",
         "Open",
         false,
         QFileDialog::AnyFile},
        {"SaveWithOverwritePrompt",
         true,
         ctlCmnDlg::OFN_OVERWRITEPROMPT,
         "All files|*.*",
         1,
         "",
         {"All files (*)"},
         "All files (*)",
         "Save As",
         true,
         QFileDialog::AnyFile},
        {"SecondFilterAndOwnTitle",
         false,
         ctlCmnDlg::OFN_FILEMUSTEXIST,
         "Text|*.txt;*.log|Images|*.iso",
         2,
         "Pick",
         {"Text (*.txt *.log)", "Images (*.iso)"},
         "Images (*.iso)",
         "Pick",
         false,
         QFileDialog::ExistingFile},
        {"IndexOutOfRangeSelectsFirst",
         false,
         0,
         "Text|*.txt",
         5,
         "",
         {"Text (*.txt)"},
         "Text (*.txt)",
         "Open",
         false,
         QFileDialog::AnyFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooser.flags = c.flags;
        chooser.Filter = c.filter;
        chooser.FilterIndex = c.filterIndex;
        chooser.DialogTitle = c.title;
        AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.nameFilters(), c.expectedFilters);
            EXPECT_EQ(ShownName(dialog.selectedNameFilter()), ShownName(c.expectedSelected));
            EXPECT_EQ(dialog.windowTitle(), c.expectedTitle);
            EXPECT_EQ(dialog.acceptMode(),
                      c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !c.confirmsOverwrite);
            EXPECT_EQ(dialog.fileMode(), c.mode);
            dialog.reject();
        });
        c.save ? chooser.ShowSave() : chooser.ShowOpen();
        EXPECT_EQ(chooser.LastError(), ctlCmnDlg::CancelError);
    }
}

TEST_F(ctlCmnDlgTest, AConfirmedDialogReturnsThePathAndACancelledOneChangesNothing) {
    chooser.Filter = "Text|*.txt|All files|*.*";
    chooser.FilterIndex = 1;
    chooser.InitDir = QString::fromStdString(dir.Root().string());
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), chooser.InitDir);
        dialog.selectNameFilter(dialog.nameFilters().at(1));
        dialog.selectFile(QString::fromStdString(dir.Path("image")));
        static_cast<QDialog&>(dialog).accept();
    });
    chooser.ShowOpen();
    EXPECT_EQ(chooser.LastError(), 0);
    EXPECT_EQ(chooser.FileName(), QString::fromStdString(dir.Path("image")));
    EXPECT_EQ(chooser.FileTitle(), "image");
    EXPECT_EQ(chooser.FilterIndex, 2);

    // The next dialog, open or save, proposes the last choice; cancelling keeps it.
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(dir.Root().string()));
        EXPECT_EQ(dialog.selectedFiles().value(0), QString::fromStdString(dir.Path("image")));
        EXPECT_EQ(ShownName(dialog.selectedNameFilter()), "All files");
        dialog.reject();
    });
    chooser.ShowSave();
    EXPECT_EQ(chooser.LastError(), ctlCmnDlg::CancelError);
    EXPECT_EQ(chooser.FileName(), QString::fromStdString(dir.Path("image")));
    EXPECT_EQ(chooser.FilterIndex, 2);
}

TEST_F(ctlCmnDlgTest, ANameWithoutExtensionStaysWithoutOne) {
    chooser.Filter = "All files|*.*";
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(dir.Path("rescued")));
        static_cast<QDialog&>(dialog).accept();
    });
    chooser.ShowSave();
    EXPECT_EQ(chooser.FileName(), QString::fromStdString(dir.Path("rescued")));
}

// The names the dialog's list shows, top to bottom, once its folder has been read.
QStringList ListedNames(QFileDialog& dialog, const QStringList& expectedAmongThem) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    EXPECT_NE(view, nullptr);
    QStringList names;
    const auto read = [&] {
        names.clear();
        const QModelIndex folder = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(folder); ++row)
            names << view->model()->index(row, 0, folder).data().toString();
        for (const QString& name : expectedAmongThem) {
            if (!names.contains(name))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(read, 10000)) << names.join(' ').toStdString();
    // The file system model reads a folder in the background; let it settle.
    QTest::qWait(100);
    read();
    return names;
}

TEST_F(ctlCmnDlgTest, OpenListsBlockDevicesButNoOtherSpecialFile) {
    std::filesystem::create_directory(dir.Path("folder"));
    const struct {
        const char* name;
        mode_t mode;
        dev_t device;
    } nodes[] = {
        {"drive", S_IFBLK | 0600, makedev(7, 0)},    // a loop device
        {"terminal", S_IFCHR | 0600, makedev(1, 3)}, // the null device
        {"pipe", S_IFIFO | 0600, 0},
    };
    for (const auto& node : nodes) {
        if (::mknod(dir.Path(node.name).c_str(), node.mode, node.device) != 0)
            GTEST_SKIP() << "cannot make device nodes here (needs CAP_MKNOD): "
                         << std::strerror(errno);
    }
    std::filesystem::create_symlink("drive", dir.Path("drive-link"));
    std::filesystem::create_symlink("missing", dir.Path("dangling"));

    chooser.Filter = "All files|*.*";
    chooser.flags = ctlCmnDlg::OFN_HIDEREADONLY | ctlCmnDlg::OFN_FILEMUSTEXIST;
    chooser.InitDir = QString::fromStdString(dir.Root().string());
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        const QStringList names = ListedNames(dialog, {"folder", "image", "drive"});
        EXPECT_EQ(names, (QStringList{"folder", "drive", "drive-link", "image", "notes.txt"}))
            << "folders first, then files and drives by name; no other special file";

        // Chosen from the list, as a user picks a drive.
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        view->setCurrentIndex(
            view->model()->index(static_cast<int>(names.indexOf("drive")), 0, view->rootIndex()));
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Open)
            ->click();
    });
    chooser.ShowOpen();
    EXPECT_EQ(chooser.LastError(), 0);
    EXPECT_EQ(chooser.FileName(), QString::fromStdString(dir.Path("drive")));
}

TEST_F(ctlCmnDlgTest, StoredPropertiesAreTheNonDefaultOnesByName) {
    EXPECT_TRUE(chooser.SaveProperties().isEmpty());
    chooser.Filter = "All files|*.*";
    chooser.FilterIndex = 1;
    chooser.FontBold = true;
    chooser.SetFileName("/tmp/x");
    const QVariantMap stored = chooser.SaveProperties();
    EXPECT_EQ(stored.keys(), (QStringList{"FileName", "Filter", "FilterIndex", "FontBold"}));

    ctlCmnDlg restored(&holder);
    restored.Copies = 5; // not stored: back to its default
    restored.RestoreProperties(stored);
    EXPECT_EQ(restored.Filter, "All files|*.*");
    EXPECT_EQ(restored.FilterIndex, 1);
    EXPECT_TRUE(restored.FontBold);
    EXPECT_EQ(restored.FileTitle(), "x");
    EXPECT_EQ(restored.Copies, 1);
    EXPECT_EQ(restored.MaxFileSize, 260);
}

TEST_F(ctlCmnDlgTest, ActionRunsItsDialogAndOtherValuesNothing) {
    chooser.SetAction(0);
    chooser.SetAction(7);
    EXPECT_EQ(chooser.LastError(), 0);
    AnswerNextModal<QFileDialog>([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        dialog.reject();
    });
    chooser.SetAction(2);
    EXPECT_EQ(chooser.LastError(), ctlCmnDlg::CancelError);
}

} // namespace
