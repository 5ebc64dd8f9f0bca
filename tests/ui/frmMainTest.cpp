// The main window: path boxes, the Process button's rule, the block-size list and its
// popup, the browse commands, captions, and a whole rescue from start to end.
#include "ui/frmMain.h"

#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/ModalAnswer.h"
#include "tests/ui/WindowProbe.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/ctlCmnDlg.h"
#include "ui/frmDamagedFiles.h"
#include "ui/frmProcess.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Opens a fresh main window for each test on a file system that can fail on purpose, and counts
// the calls of its shut-down callback. The window must be the last member: it uses files and
// shutDowns, and members are destroyed in reverse order.
class frmMainTest : public testing::Test {
protected:
    TempDir dir;
    FaultyFileSystem files;
    int shutDowns = 0;
    std::unique_ptr<frmMain> window;

    void SetUp() override {
        // The options are global and would carry over from one test to the next. They are reset
        // before Open because the window takes its starting values from them.
        Options() = OptionSet{};
        Options().MaxListBoxCount = 500;
        Options().EmptyDestination = true;
        Language().LocaleID(1033);
        StoreMessageBoxCaptions();
        Open();
    }

    void Open() {
        // Also replaces a window that is already open. The new one is constructed before the old
        // one is destroyed, so for a moment both exist.
        window = std::make_unique<frmMain>([this] { ++shutDowns; }, files);
        window->show();
    }

    // Keyboard focus and access keys work only in the active window, so tests of these call it
    // first.
    void ActivateWindow() {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Finds a child at any depth by its object name. A wrong name is reported first, but the
    // reference is formed all the same, so callers must ask only for names and types that exist.
    template <typename T = QWidget> T& Get(const char* name) {
        auto* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QAction& Action(const char* name) { return Get<QAction>(name); }
    QLineEdit& From() { return Get<QLineEdit>("txtFrom"); }
    QLineEdit& To() { return Get<QLineEdit>("txtTo"); }
    QListWidget& List() { return Get<QListWidget>("lstBlocks"); }
    bool ProcessEnabled() { return Get<QPushButton>("cmdProcess").isEnabled(); }

    std::vector<int> ListValues() {
        std::vector<int> values;
        // The data of a row is its block size in bytes, so "1 KB" gives 1024.
        for (int row = 0; row < List().count(); ++row)
            values.push_back(List().item(row)->data(Qt::UserRole).toInt());
        return values;
    }

    // Presses a mouse button over the list's empty area, as a person would.
    void PressOverList(Qt::MouseButton button) {
        // The point has to lie below the last row. With more or taller rows it could hit an item,
        // and the tests would no longer press on empty space.
        QTest::mousePress(List().viewport(), button, {}, QPoint(80, 110));
        QTest::mouseRelease(List().viewport(), button, {}, QPoint(80, 110));
    }

    // The popup's Add items that are enabled, by their size text.
    std::vector<std::string> EnabledAddItems() {
        // Separators and the Clear command are left out, because the rule about sizes does not
        // apply to them. The menu's own order is kept.
        std::vector<std::string> enabled;
        for (QAction* action : Get<QMenu>("mnuPopupBlock").actions()) {
            if (!action->isSeparator() && action->isEnabled() &&
                action->objectName() != "mnuPopupBlockClear")
                enabled.push_back(action->text().toStdString());
        }
        return enabled;
    }
};

TEST_F(frmMainTest, ProcessIsEnabledExactlyWithBothPathsAndAListItem) {
    EXPECT_TRUE(From().text().isEmpty());
    EXPECT_TRUE(To().text().isEmpty());
    EXPECT_FALSE(ProcessEnabled());
    // While there is nothing to process, a line says what to do first.
    const auto& hint = Get<QLabel>("lblHint");
    EXPECT_EQ(hint.text(), "Choose what to rescue and where to save it.");
    EXPECT_FALSE(hint.isHidden());
    // The case that clears the list has to come last, since nothing fills it again. Two single
    // spaces count as paths: the boxes are not trimmed, and the options receive the text as typed.
    const struct {
        const char* from;
        const char* to;
        bool clearList;
        bool enabled;
    } cases[] = {
        {"a", "", false, false}, {"a", "b", false, true}, {" ", " ", false, true},
        {"", "b", false, false}, {"a", "b", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "|" + c.to);
        From().setText(c.from);
        To().setText(c.to);
        if (c.clearList)
            Action("mnuPopupBlockClear").trigger();
        EXPECT_EQ(ProcessEnabled(), c.enabled);
        // The hint and the button are opposites: the line disappears exactly when processing
        // becomes possible.
        EXPECT_EQ(hint.isHidden(), c.enabled);
        EXPECT_EQ(Options().FileFrom, c.from) << "the box mirrors its option as typed";
        EXPECT_EQ(Options().FileTo, c.to);
    }
}

TEST_F(frmMainTest, PathBoxesStartFromTheOptionsWithTheSourceSelected) {
    Options().FileFrom = "/dev/sr0";
    Options().FileTo = "/home/user/disc.iso";
    // The window from SetUp was built on empty options, so a second one is needed to see these
    // paths taken over.
    Open();
    ActivateWindow();
    EXPECT_EQ(From().text(), "/dev/sr0");
    EXPECT_EQ(To().text(), "/home/user/disc.iso");
    EXPECT_TRUE(ProcessEnabled());
    EXPECT_TRUE(From().hasFocus());
    EXPECT_EQ(From().selectedText(), "/dev/sr0");
}

// A path box selects its whole text when the user moves into it, so that typing replaces the
// path; when the focus merely comes back to it, the user's cursor stays where it was.
TEST_F(frmMainTest, PathBoxSelectsAllOnlyWhenTheUserMovesIntoIt) {
    const QString path = QStringLiteral("/home/user/disc.iso");
    // Takes the activation away from the main window in one of the cases below and gives it back.
    QWidget otherWindow;
    const struct {
        const char* name;
        const char* startsOn; // the control that has the focus before; null: the box itself
        std::function<void()> focusComesBack;
        bool selectsAll;
    } cases[] = {
        {"Tab", "cmdFromDrive",
         [&] { QTest::keyClick(&Get<QPushButton>("cmdFromDrive"), Qt::Key_Tab); }, true},
        {"Shift+Tab", "cmdTo",
         [&] { QTest::keyClick(&Get<QPushButton>("cmdTo"), Qt::Key_Backtab, Qt::ShiftModifier); },
         true},
        {"access key", "lstBlocks",
         [&] {
             // The English "&To:" shares its key with "&Tools"; a key of its own keeps the
             // press from being ambiguous.
             Get<QLabel>("lblTo").setText(QStringLiteral("Desti&nation:"));
             // The key belongs to the label, which passes the focus on to the path box as its
             // buddy.
             QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
         },
         true},
        {"click", "lstBlocks", [&] { QTest::mouseClick(&To(), Qt::LeftButton, {}, QPoint(5, 5)); },
         true},
        {"back from its right-click menu", nullptr,
         [&] {
             // The menu is requested as if by the keyboard, through an event sent straight to the
             // box, so no mouse press can change the cursor on the way.
             QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    To().mapToGlobal(QPoint(5, 5)));
             QCoreApplication::sendEvent(&To(), &open);
             QWidget* menu = QApplication::activePopupWidget();
             ASSERT_NE(menu, nullptr);
             menu->close();
             // The offscreen platform leaves no window active after a popup; a desktop
             // gives the window back.
             ActivateWindow();
         },
         false},
        {"window activated again", nullptr,
         [&] {
             otherWindow.show();
             otherWindow.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
             // Hidden before the main window is activated again, so that it cannot compete for the
             // activation.
             otherWindow.hide();
             ActivateWindow();
         },
         false},
        {"set by the program", "lstBlocks", [&] { To().setFocus(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivateWindow();
        To().setText(path);
        // Brings the box to a known state before each case: focused for a neutral reason, nothing
        // selected and the cursor at 5. The order matters, because setting the text or the focus
        // could move the cursor or select text.
        To().setFocus(Qt::OtherFocusReason);
        To().deselect();
        To().setCursorPosition(5);
        // Moves the focus away where a case begins on another control. Without this the box would
        // already have it, and no entry into it would be tested.
        if (c.startsOn)
            Get<QWidget>(c.startsOn).setFocus();
        c.focusComesBack();
        // Lets waiting events run, so that a selection made slightly after the focus change is
        // seen too.
        QCoreApplication::processEvents();
        EXPECT_TRUE(To().hasFocus());
        if (c.selectsAll) {
            EXPECT_EQ(To().selectedText(), path);
        } else {
            EXPECT_FALSE(To().hasSelectedText());
            // The cursor is checked only where the user was in the box before. When the program
            // sets the focus from another control, it is enough that nothing is selected.
            if (!c.startsOn) {
                EXPECT_EQ(To().cursorPosition(), 5) << "the user's cursor moved";
            }
        }
    }
}

// Sizes in the list may stay equal or fall, but not rise, and the popup enforces this by disabling
// the larger ones. After 1 KB only 1 KB and 512 bytes remain, while an empty list allows every
// size.
TEST_F(frmMainTest, PopupOffersOnlySizesNotLargerThanTheLastItem) {
    using Items = std::vector<std::string>;
    const Items all = {"Add 128 KB", "Add 64 KB", "Add 32 KB", "Add 16 KB",    "Add 8 KB",
                       "Add 4 KB",   "Add 2 KB",  "Add 1 KB",  "Add 512 bytes"};
    EXPECT_EQ(ListValues(), (std::vector<int>{32768, 8192, 2048, 512}));
    // The steps build on each other, each starting from the list the one before has left. The
    // first has no action and looks at the list as the window fills it.
    const struct {
        const char* step;
        const char* action;
        Items enabled;
        std::vector<int> values;
    } steps[] = {
        {"initial list", nullptr, {"Add 512 bytes"}, {32768, 8192, 2048, 512}},
        {"512 again", "mnuPopupBlock512", {"Add 512 bytes"}, {32768, 8192, 2048, 512, 512}},
        {"clear", "mnuPopupBlockClear", all, {}},
        {"128 KB on an empty list", "mnuPopupBlock128K", all, {131072}},
        {"1 KB after it", "mnuPopupBlock1K", {"Add 1 KB", "Add 512 bytes"}, {131072, 1024}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.action)
            Action(step.action).trigger();
        // The popup is opened afresh in each step, since its items have to match the list at the
        // moment of opening.
        PressOverList(Qt::RightButton);
        EXPECT_TRUE(Get<QMenu>("mnuPopupBlock").isVisible());
        EXPECT_EQ(EnabledAddItems(), step.enabled);
        // Clear stays enabled even when the list is already empty, as in the third step.
        EXPECT_TRUE(Action("mnuPopupBlockClear").isEnabled());
        Get<QMenu>("mnuPopupBlock").hide();
        EXPECT_EQ(ListValues(), step.values);
    }
    EXPECT_EQ(List().item(1)->text(), "1 KB");
}

TEST_F(frmMainTest, OnlyTheRightButtonOpensThePopupAndNoPressSelects) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        PressOverList(button);
        EXPECT_FALSE(Get<QMenu>("mnuPopupBlock").isVisible()) << button;
    }
    // No row is current to begin with, so if the press selected the item under it, the row number
    // would change.
    List().setCurrentRow(-1);
    // A press without a release: the popup has to open when the button goes down.
    QTest::mousePress(List().viewport(), Qt::RightButton, {},
                      List().visualItemRect(List().item(1)).center());
    EXPECT_TRUE(Get<QMenu>("mnuPopupBlock").isVisible());
    EXPECT_EQ(List().currentRow(), -1);
    Get<QMenu>("mnuPopupBlock").hide();
}

TEST_F(frmMainTest, CaptionsComeFromTheLanguageButTheTitleNever) {
    EXPECT_EQ(window->windowTitle(), "Tellbrook");
    EXPECT_EQ(Get<QMenu>("mnuFile").title(), "&File");
    // Qt shows the part after the tab as the shortcut's text in the menu; here it is part of the
    // caption.
    EXPECT_EQ(Action("mnuFileExit").text(), "E&xit\tAlt+F4");
    EXPECT_EQ(Action("mnuFileOpen").shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(Action("mnuFileSaveAs").shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(Action("mnuToolsOptions").text(), "&Options...");
    EXPECT_EQ(Action("mnuPopupBlock128K").text(), "Add 128 KB");
    EXPECT_EQ(Get<QGroupBox>("fraBlocks").title(), "&Block sizes");
    EXPECT_EQ(Get<QPushButton>("cmdProcess").text(), "&Process...");
    EXPECT_EQ(Get<QPushButton>("cmdFromDrive").text(), "&Drive...");
    EXPECT_EQ(Get<QPushButton>("cmdToDrive").text(), "Dri&ve...");
    EXPECT_EQ(Get<QPushButton>("cmdFromDrive").accessibleName(), "Drive to rescue");
    EXPECT_EQ(Get<QPushButton>("cmdToDrive").accessibleName(), "Drive to write the copy to");
    // The drive buttons stand right of the browse buttons, and the window ends after them.
    EXPECT_EQ(window->centralWidget()->height(), 202);
    EXPECT_GT(Get<QPushButton>("cmdFromDrive").x(), Get<QPushButton>("cmdFrom").geometry().right());
    // right() is the last pixel inside the button, one less than x plus width. The 5 therefore
    // means that four pixels stay free at the window's edge.
    EXPECT_EQ(Get<QPushButton>("cmdToDrive").geometry().right() + 5,
              window->centralWidget()->width());
    // The popup is a menu of the window but must not appear in its menu bar.
    EXPECT_FALSE(window->menuBar()->actions().contains(Get<QMenu>("mnuPopupBlock").menuAction()));
}

TEST_F(frmMainTest, BrowseCommandsFillTheBoxesAndCancelChangesNothing) {
    const std::string source = dir.Path("disc.iso");
    WriteBytes(source, {'x'});
    From().setText("typed");
    // The answer has to be arranged before the command, which does not return until the modal
    // dialog is closed.
    AnswerNextModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    Action("mnuFileOpen").trigger();
    EXPECT_EQ(From().text(), "typed");
    // A cancelled dialog is recognised by this error value and not by an empty path, and so the
    // typed text stays.
    EXPECT_EQ(window->cmn1().LastError(), ctlCmnDlg::CancelError);

    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        dialog.selectFile(QString::fromStdString(source));
        // QFileDialog hides accept as protected, but it is public in QDialog. Being virtual, the
        // call through the base class still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
    Get<QPushButton>("cmdFrom").click();
    EXPECT_EQ(From().text().toStdString(), source);
    EXPECT_EQ(Options().FileFrom, source);

    // Save As proposes the path chosen last, whichever dialog chose it.
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        // value(0) gives an empty string if nothing is proposed, so the check fails cleanly where
        // indexing an empty list would not.
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), source);
        dialog.reject();
    });
    Action("mnuFileSaveAs").trigger();
    EXPECT_TRUE(To().text().isEmpty());
}

// The menu command is not tied to the button's rule and can start without block sizes. The job
// must then refuse by itself, before it creates the destination.
TEST_F(frmMainTest, ProcessFromTheMenuWithAnEmptyListIsRefusedByTheJob) {
    From().setText(QString::fromStdString(dir.Path("source")));
    To().setText(QString::fromStdString(dir.Path("destination")));
    Action("mnuPopupBlockClear").trigger();
    EXPECT_FALSE(ProcessEnabled());
    BoxAnswerer answerer;
    answerer.ClickAt(0);
    Action("mnuFileProcess").trigger();
    // One box only, although the source file does not exist either: the empty list is what gets
    // reported.
    ASSERT_EQ(answerer.boxes.size(), 1U);
    EXPECT_EQ(answerer.boxes[0].text, "The list of block sizes is empty.");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("destination")));
}

// F1 opens the user's guide; where it is not installed (as beside this test), a box says so.
TEST_F(frmMainTest, HelpContentsIsF1AndSaysWhenTheGuideIsMissing) {
    QAction& contents = Action("mnuHelpContents");
    EXPECT_EQ(contents.text().toStdString(), "&Contents");
    EXPECT_EQ(contents.shortcut(), QKeySequence(Qt::Key_F1));
    BoxAnswerer answerer;
    answerer.ClickAt(0);
    contents.trigger();
    ASSERT_EQ(answerer.boxes.size(), 1U);
    EXPECT_EQ(answerer.boxes[0].text, "The user's guide is not installed on this system.");
}

TEST_F(frmMainTest, RescuesAFileWithABadRangeFromStartToEnd) {
    std::vector<char> content(100000);
    // The pattern repeats every 251 bytes, which fits no power of two. A block copied to the wrong
    // place would therefore differ from what belongs there.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    const std::string source = dir.Path("source");
    const std::string destination = dir.Path("rescued");
    WriteBytes(source, content);
    // 39936 is 78 times 512, so the bad range is exactly one block of the smallest size. In blocks
    // of 2048 it lies inside the one from 38912 to 40959, so the rescue must go down to 512 to
    // lose no more than these bytes.
    files.badRanges = {{39936, 512}};
    From().setText(QString::fromStdString(source));
    To().setText(QString::fromStdString(destination));

    std::vector<std::string> log;
    AnswerNextModal<frmProcess>([&](frmProcess& process) {
        // Closes the window once the job has finished and Cancel reads Close.
        auto* poll = new QTimer(&process);
        QObject::connect(poll, &QTimer::timeout, &process, [&process, &log] {
            auto& button = *process.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            if (button.text() == "Close") {
                // The log is copied before the click, because the window may be gone once it has
                // closed.
                log = LogLines(process);
                button.click();
            }
        });
        poll->start(10);
    });
    // Returns only after the process window has closed, so the log is complete below.
    QTest::keyClick(window.get(), Qt::Key_Return); // Enter presses Process

    // 512 of 100,000 bytes are 0.512%, shown with two decimals.
    EXPECT_EQ(log.back(), "512 bytes could not be copied (0.51%).");
    EXPECT_EQ(log.size(), 9U);
    const std::vector<char> rescued = ReadBytes(destination);
    ASSERT_EQ(rescued.size(), content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The lost block must be zeros in its own place, from 39936 up to 40447, and every other
        // byte must equal the source. The sizes were compared first, so both can be indexed
        // safely.
        const bool bad = i >= 39936 && i < 39936 + 512;
        ASSERT_EQ(rescued[i], bad ? '\0' : content[i]) << "at " << i;
    }
}

// Tools > Damaged files... lists the destination the To box names now.
TEST_F(frmMainTest, DamagedFilesLooksAtTheDestinationInTheToBox) {
    EXPECT_EQ(Action("mnuToolsDamagedFiles").text(), "&Damaged files...");
    EXPECT_FALSE(Action("mnuToolsDamagedFiles").isEnabled()) << "no destination yet";
    // Only a name is needed: the file is not created, so the dialog ends quickly with a message
    // that contains the path it was given.
    const std::string destination = dir.Path("missing.iso");
    To().setText(QString::fromStdString(destination));
    ASSERT_TRUE(Action("mnuToolsDamagedFiles").isEnabled());

    std::vector<std::string> shown;
    AnswerNextModal<frmDamagedFiles>([&](frmDamagedFiles& dialog) {
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, &shown] {
            auto& button = *dialog.findChild<QPushButton*>(QStringLiteral("cmdClose"));
            if (button.text() == "Close") {
                // Both captions are read before the click closes the dialog. The image line shows
                // that the path came from the To box.
                shown = {Caption(dialog, "lblImage"), Caption(dialog, "lblStatus")};
                button.click();
            }
        });
        poll->start(10);
    });
    Action("mnuToolsDamagedFiles").trigger();

    EXPECT_EQ(shown, (std::vector<std::string>{destination,
                                               "The image " + destination + " cannot be read."}));
}

TEST_F(frmMainTest, ClosingRunsTheShutDownWhateverClosedTheWindow) {
    Action("mnuFileExit").trigger();
    EXPECT_EQ(shutDowns, 1);
    // Destroys the window that was closed by Exit. The count of 2 below also shows that destroying
    // it did not run the shut-down a second time.
    Open();
    window->close();
    EXPECT_EQ(shutDowns, 2);
}

} // namespace
