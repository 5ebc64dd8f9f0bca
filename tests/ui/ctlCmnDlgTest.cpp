#include "ui/ctlCmnDlg.h"

#include "tests/support/TempDir.h"
#include "tests/ui/ModalAnswer.h"

#include <QFileDialog>
#include <QWidget>
#include <gtest/gtest.h>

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
