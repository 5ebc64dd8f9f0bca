// Whole jobs in a real progress window, on files with bad sectors where a test puts them.
#include "lang/mdlLang.h"
#include "platform/ForwardingFileSystem.h"
#include "platform/NumberFormat.h"
#include "settings/mdlOptions.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/JobWindowDefaults.h"
#include "tests/ui/WindowProbe.h"
#include "ui/EndSummary.h"
#include "ui/FileGrid.h"
#include "ui/frmFiles.h"
#include "ui/frmProcess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <utime.h>

namespace {

const std::vector<std::int32_t> FourSizes = {32768, 8192, 2048, 512};

// The worked case of a 100,000-byte file with one bad sector at byte 39,936.
const std::vector<std::string> OneBadSectorLog = {
    "Error reading block 2 at 32,769.",       "Read 3 of 4 blocks (75.00%)",
    "Error reading block 1 at 32,769.",       "Read 3 of 4 blocks (75.00%)",
    "Error reading block 4 at 38,913.",       "Read 3 of 4 blocks (75.00%)",
    "Error reading block 3 at 39,937.",       "Read 3 of 4 blocks (75.00%)",
    "512 bytes could not be copied (0.51%).",
};

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// Posts work that runs in the event loop's next round: inside a read, that is the
// PumpEvents right after the block, when a user's click would be handled.
template <typename Function> void Later(QObject* context, Function function) {
    QMetaObject::invokeMethod(context, function, Qt::QueuedConnection);
}

void SendCloseBox(QWidget& window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

class ProcessWindowTest : public testing::Test {
protected:
    void SetUp() override {
        UseJobWindowDefaults();
        WriteBytes(source, Pattern(100000));
    }
    void TearDown() override {
        Language().LocaleID(1033);
        EXPECT_EQ(answerer.unexpectedBoxes, 0);
    }

    std::unique_ptr<frmProcess> Window(std::vector<std::int32_t> sizes = FourSizes) {
        return std::make_unique<frmProcess>(nullptr, source, destination, std::move(sizes), files);
    }

    // Shows the window; its job starts from the first show and runs to its end inside the
    // event loop, answering its questions through the boxes the answerer clicks.
    // A window that deletes itself on close may be gone by the end.
    static void Run(frmProcess& shown) {
        const QPointer<frmProcess> window = &shown;
        window->show();
        const std::string close = Language().LoadString(8);
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::processEvents();
            if (!window || !window->isVisible() || Caption(*window, "cmdCancel") == close)
                return;
        }
        ADD_FAILURE() << "the job did not end";
    }

    TempDir dir;
    const std::string source = dir.Path("source.bin");
    const std::string destination = dir.Path("copy.bin");
    FaultyFileSystem faults;
    ReadHookFileSystem files{faults};
    BoxAnswerer answerer;
};

TEST_F(ProcessWindowTest, SuccessfulJobCopiesEverythingAndEndsWithDashesAndClose) {
    int waitCursorShapes = 0;
    std::unique_ptr<frmProcess> window = Window();
    files.beforeSourceRead = [&](int) {
        waitCursorShapes +=
            window->testAttribute(Qt::WA_SetCursor) && window->cursor().shape() == Qt::WaitCursor;
    };
    Run(*window);

    EXPECT_EQ(ReadBytes(destination), Pattern(100000));
    EXPECT_EQ(CountLabels(*window), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_TRUE(QString::fromStdString(Caption(*window, "lblTime"))
                    .contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")));
    EXPECT_EQ(LogLines(*window), (std::vector<std::string>{"Read 4 of 4 blocks (100.00%)",
                                                           "File duplicated after 1 passes."}));
    EXPECT_EQ(PassLog(*window).currentRow(), 1);
    EXPECT_EQ(Caption(*window, "cmdCancel"), "Close");
    EXPECT_EQ(waitCursorShapes, 4);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(MapRow(*window, 0, 5), std::string(260, '#'));
    EXPECT_EQ(MapRow(*window, 1, 5), std::string(260, '.'));
    EXPECT_EQ(faults.openFiles, 0);
    EXPECT_TRUE(answerer.boxes.empty());

    // Close now closes the window, and the job is not run again.
    window->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(files.sourceReads, 4);
}

TEST_F(ProcessWindowTest, FailedJobKeepsTheLastPassAndLogsInTheCurrentLanguage) {
    const std::string germanFile = dir.Path("Tellbro_De.lng");
    std::ofstream(germanFile) << "[Language]\n"
                                 "0=1031: Deutsch, De\n"
                                 "8=Schließen\n"
                                 "75=%1% von %2% Blöcken gelesen (%3%)\n"
                                 "77=%1% Bytes nicht kopiert (%2%).\n"
                                 "92=Fehler in Block %1% bei %2%.\n";
    ASSERT_TRUE(Language().LoadLanguageIni(germanFile));

    struct Case {
        std::int32_t localeId;
        std::vector<std::string> log;
        std::string close;
    };
    const std::vector<Case> cases = {
        {1033, OneBadSectorLog, "Close"},
        {1031,
         {"Fehler in Block 2 bei 32,769.", "3 von 4 Blöcken gelesen (75.00%)",
          "Fehler in Block 1 bei 32,769.", "3 von 4 Blöcken gelesen (75.00%)",
          "Fehler in Block 4 bei 38,913.", "3 von 4 Blöcken gelesen (75.00%)",
          "Fehler in Block 3 bei 39,937.", "3 von 4 Blöcken gelesen (75.00%)",
          "512 Bytes nicht kopiert (0.51%)."},
         "Schließen"},
    };
    faults.badRanges = {{39936, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localeId);
        Language().LocaleID(c.localeId);
        std::filesystem::remove(destination);
        std::unique_ptr<frmProcess> window = Window();
        Run(*window);

        EXPECT_EQ(CountLabels(*window), (std::vector<std::string>{"4/4", "512", "-", "1"}));
        EXPECT_EQ(LogLines(*window), c.log);
        EXPECT_EQ(PassLog(*window).currentRow(), 8);
        EXPECT_EQ(Caption(*window, "cmdCancel"), c.close);
        // Each pass's row marks the block that failed in it, around byte 39,936 of 100,000.
        for (int pass = 1; pass <= 4; ++pass) {
            const std::string row = MapRow(*window, pass, 5);
            EXPECT_EQ(row[103], '#') << "pass " << pass;
            EXPECT_EQ(row[0], '.') << "pass " << pass;
            EXPECT_EQ(row[259], '.') << "pass " << pass;
        }
    }
}

// After a job that lost bytes, and only where its lost ranges are known (the job kept a map),
// the log's last line points to the list of damaged files.
TEST_F(ProcessWindowTest, LogEndsPointingToTheDamagedFilesWhereAMapIsKept) {
    const std::string pointer = "Tools > Damaged files... names the files that lost bytes.";
    const struct {
        const char* name;
        std::vector<FaultyFileSystem::Range> bad;
        bool map;
        std::string lastLine;
    } cases[] = {
        {"DamagedWithMap", {{39936, 512}}, true, pointer},
        {"DamagedWithoutMap", {{39936, 512}}, false, OneBadSectorLog.back()},
        {"CopiedWithMap", {}, true, "File duplicated after 1 passes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        Options().RescueMap = c.map;
        faults.badRanges = c.bad;
        std::unique_ptr<frmProcess> window = Window();
        Run(*window);

        ASSERT_FALSE(LogLines(*window).empty());
        EXPECT_EQ(LogLines(*window).back(), c.lastLine);
        EXPECT_EQ(PassLog(*window).currentRow(), PassLog(*window).count() - 1);
    }
}

TEST_F(ProcessWindowTest, LogKeepsAtMostMaxListBoxCountLines) {
    // Every block of a 2,048-byte file fails: four error lines, a summary and the outcome.
    WriteBytes(source, Pattern(2048));
    faults.badRanges = {{0, 2048}};
    const std::vector<std::string> all = {
        "Error reading block 1 at 1.",     "Error reading block 2 at 513.",
        "Error reading block 3 at 1,025.", "Error reading block 4 at 1,537.",
        "Read 0 of 4 blocks (0.00%)",      "2,048 bytes could not be copied (100.00%).",
    };
    for (const std::int32_t max : {0, 1, 3, 500}) {
        SCOPED_TRACE(max);
        Options().MaxListBoxCount = max;
        std::filesystem::remove(destination);
        std::unique_ptr<frmProcess> window = Window({512});
        Run(*window);
        const std::size_t kept = std::min<std::size_t>(all.size(), static_cast<std::size_t>(max));
        EXPECT_EQ(LogLines(*window), std::vector<std::string>(all.end() - kept, all.end()));
        EXPECT_EQ(PassLog(*window).currentRow(), static_cast<int>(kept) - 1);
    }
}

TEST_F(ProcessWindowTest, LineThePersonPickedStaysSelectedUntilTheJobEnds) {
    faults.badRanges = {{0, 100000}};
    std::unique_ptr<frmProcess> window = Window({32768, 8192});
    QListWidget& log = PassLog(*window);
    std::string selectedLater;
    files.beforeSourceRead = [&](int read) {
        if (read == 3)
            Later(&log, [&log] { log.setCurrentRow(0); }); // a click on the first line
        if (read == 8)
            selectedLater = log.currentItem()->text().toStdString();
    };
    Run(*window);

    EXPECT_EQ(selectedLater, "Error reading block 1 at 1.");
    ASSERT_EQ(log.count(), 4 + 1 + 13 + 1 + 1);
    EXPECT_EQ(log.currentRow(), log.count() - 1); // the job's end selects the last line
}

TEST_F(ProcessWindowTest, OverwriteQuestionIsAskedInTheMessageBox) {
    struct Case {
        int click;
        bool copied;
    };
    const std::vector<char> old = {'o', 'l', 'd'};
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.click);
        WriteBytes(destination, old);
        answerer.ClickAt(c.click);
        std::unique_ptr<frmProcess> window = Window();
        Run(*window);

        ASSERT_EQ(answerer.boxes.size(), 1u);
        const BoxSnapshot box = answerer.boxes.back();
        answerer.boxes.clear();
        EXPECT_EQ(box.text, "Destination already exists. Do you wish to overwrite?");
        EXPECT_EQ(box.title, "Tellbrook");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons, QStringList({"Yes", "No"}));
        EXPECT_EQ(window->isVisible(), c.copied);
        EXPECT_EQ(ReadBytes(destination), c.copied ? Pattern(100000) : old);
        if (!c.copied) {
            EXPECT_EQ(ValueLabels(*window),
                      (std::vector<std::string>{"N/A", "N/A", "N/A", "N/A", "--:--:--"}));
            EXPECT_EQ(faults.openFiles, 0);
        }
    }
}

TEST_F(ProcessWindowTest, MissingSourceShowsTheErrorAndClosesBeforeAnyLabelChanges) {
    std::filesystem::remove(source);
    answerer.ClickAt(0);
    std::unique_ptr<frmProcess> window = Window();
    Run(*window);

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text,
              "Error opening source file.\nThere is no such file or folder.");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].buttons, QStringList({"OK"}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ValueLabels(*window),
              (std::vector<std::string>{"N/A", "N/A", "N/A", "N/A", "--:--:--"}));
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(ProcessWindowTest, CancelDuringAPassAsksAndStopsAfterTheCurrentBlockOnYes) {
    struct Case {
        const char* name;
        bool byEscape;
        int click; // 0 Yes, 1 No
        int reads;
        bool open;
    };
    const std::vector<Case> cases = {
        {"Cancel, Yes", false, 0, 2, false},
        {"Cancel, No", false, 1, 4, true},
        {"Esc, Yes", true, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        files.sourceReads = 0;
        answerer.ClickAt(c.click);
        std::unique_ptr<frmProcess> window = Window();
        frmProcess* target = window.get();
        files.beforeSourceRead = [&](int read) {
            if (read != 2)
                return;
            Later(target, [target, &c] {
                if (c.byEscape) {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(target, &escape);
                } else {
                    target->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                }
            });
        };
        Run(*window);

        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, "Are you sure you want to abandon work?");
        answerer.boxes.clear();
        EXPECT_EQ(files.sourceReads, c.reads);
        EXPECT_EQ(window->isVisible(), c.open);
        EXPECT_EQ(faults.openFiles, 0);
        EXPECT_EQ(LogLines(*window).size(), c.open ? 2u : 0u);
        EXPECT_EQ(ReadBytes(destination).size(), c.open ? 100000u : 65536u);
    }
}

TEST_F(ProcessWindowTest, EnterNeverCancelsNorClosesOnlyEscDoes) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focus; // the control that has the keyboard when the key comes
    };
    const std::vector<Case> cases = {
        {"Return on Cancel", Qt::Key_Return, Qt::NoModifier, "cmdCancel"},
        {"keypad Enter on Cancel", Qt::Key_Enter, Qt::KeypadModifier, "cmdCancel"},
        {"Return on the log", Qt::Key_Return, Qt::NoModifier, "lstPasses"},
        {"keypad Enter on the log", Qt::Key_Enter, Qt::KeypadModifier, "lstPasses"},
    };
    const auto press = [](QWidget& receiver, const Case& c) {
        receiver.setFocus();
        QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(&receiver, &key);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        files.sourceReads = 0;
        std::unique_ptr<frmProcess> window = Window();
        QWidget& receiver = *window->findChild<QWidget*>(QLatin1String(c.focus));
        // While the job runs, as the auto-repeat of the Enter that started it would.
        files.beforeSourceRead = [&](int read) {
            if (read == 2)
                Later(&receiver, [&] { press(receiver, c); });
        };
        Run(*window);
        EXPECT_TRUE(answerer.boxes.empty()) << "Enter asked to abandon the work";
        EXPECT_EQ(files.sourceReads, 4);
        EXPECT_EQ(ReadBytes(destination), Pattern(100000));

        // After the job Enter leaves the window open; Esc closes it.
        press(receiver, c);
        EXPECT_TRUE(window->isVisible());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &escape);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ProcessWindowTest, CloseBoxStopsThePassAndTheWindowOutlivesItsJob) {
    struct Case {
        const char* name;
        bool deleteOnClose;
        bool closeBox; // else a deleteLater, which lets the job go on
        int reads;
    };
    const std::vector<Case> cases = {
        {"close box", false, true, 2},
        {"close box, deleted on close", true, true, 2},
        {"deleteLater while the job runs", true, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        files.sourceReads = 0;
        std::unique_ptr<frmProcess> owned = Window();
        QPointer<frmProcess> window = owned.get();
        if (c.deleteOnClose) {
            window->setAttribute(Qt::WA_DeleteOnClose);
            owned.release();
        }
        int readsWhenDestroyed = -1;
        QObject::connect(window, &QObject::destroyed,
                         [&] { readsWhenDestroyed = files.sourceReads; });
        files.beforeSourceRead = [&](int read) {
            if (read != 2)
                return;
            Later(window, [&] {
                if (c.closeBox)
                    SendCloseBox(*window);
                else
                    window->deleteLater();
            });
        };
        Run(*window);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(files.sourceReads, c.reads);
        EXPECT_EQ(faults.openFiles, 0);
        EXPECT_EQ(ReadBytes(destination).size(), c.reads == 4 ? 100000u : 65536u);
        // Deleted only once its job had returned, never in the middle of it.
        EXPECT_EQ(window.isNull(), c.deleteOnClose);
        EXPECT_EQ(readsWhenDestroyed, c.deleteOnClose ? c.reads : -1);
        if (window) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(LogLines(*window).empty());
        }
    }
}

TEST_F(ProcessWindowTest, JobStartsOnceFromTheFirstShowAndNotAfterAnEarlyClose) {
    std::unique_ptr<frmProcess> window = Window();
    window->show();
    window->hide();
    Run(*window);
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(files.sourceReads, 4);
    EXPECT_EQ(LogLines(*window).size(), 2u);

    // Closed before its job could start: nothing is asked, read or touched.
    std::unique_ptr<frmProcess> closedEarly = Window();
    closedEarly->show();
    closedEarly->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(files.sourceReads, 4);
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(ReadBytes(destination), Pattern(100000));
}

// Copied, rate, time left and unreadable, as the details panel shows them.
std::vector<std::string> DetailValues(const QWidget& window) {
    return {Caption(window, "lblCopied"), Caption(window, "lblRate"),
            Caption(window, "lblTimeLeft"), Caption(window, "lblUnreadable")};
}

// The grid's cells, one letter each: c copied, f failed, . not tried, r being read.
std::string GridCells(const QWidget& window) {
    const auto* grid = window.findChild<FileGrid*>(QStringLiteral("picGrid"));
    std::string cells;
    for (std::int64_t cell = 0; cell < grid->CellCount(); ++cell) {
        const MapBuckets::State state = grid->CellState(cell);
        cells += state == MapBuckets::State::Copied      ? 'c'
                 : state == MapBuckets::State::Failed    ? 'f'
                 : state == MapBuckets::State::BeingRead ? 'r'
                                                         : '.';
    }
    return cells;
}

// Failed cells where the bytes from first to last lie, copied cells everywhere else, and
// on screen every cell in the colour of its state.
void ExpectFailedCellsOnlyAt(const QWidget& window, double first, double last) {
    const auto* grid = window.findChild<FileGrid*>(QStringLiteral("picGrid"));
    const std::string cells = GridCells(window);
    ASSERT_GT(cells.size(), 100u);
    const auto size = static_cast<double>(cells.size());
    EXPECT_EQ(cells.find_first_of(".r"), std::string::npos) << cells;
    ASSERT_NE(cells.find('f'), std::string::npos) << cells;
    // A cell covers whole buckets of the source, so its edges are a byte or two off.
    EXPECT_NEAR(static_cast<double>(cells.find('f')), first * size, 1.0) << cells;
    EXPECT_NEAR(static_cast<double>(cells.rfind('f')), last * size, 1.0) << cells;
    const QImage shown = const_cast<FileGrid*>(grid)->grab().toImage();
    for (std::int64_t cell = 0; cell < grid->CellCount(); ++cell) {
        const QColor colour = shown.pixelColor(grid->CellRect(cell).center());
        ASSERT_EQ(colour, FileGrid::Colour(grid->CellState(cell))) << "cell " << cell;
    }
}

TEST_F(ProcessWindowTest, DetailsShowBytesRateTimeLeftAndTheGridOfTheJob) {
    faults.badRanges = {{39936, 512}};
    std::unique_ptr<frmProcess> window = Window();
    std::vector<std::string> atPassTwo;
    std::string gridAtPassTwo;
    files.beforeSourceRead = [&](int read) {
        if (read == 5) { // the first block of pass 2; what pass 1 left is on screen
            atPassTwo = DetailValues(*window);
            gridAtPassTwo = GridCells(*window);
        }
    };
    Run(*window);

    // After pass 1 the 32 KiB block around the bad sector has failed; less than a second of
    // reads gives no rate, and too few reads were timed for an estimate.
    EXPECT_EQ(atPassTwo,
              (std::vector<std::string>{"67.2 kB of 100 kB", "unknown", "unknown", "32.8 kB"}));
    const std::size_t failedAtPassTwo =
        static_cast<std::size_t>(std::count(gridAtPassTwo.begin(), gridAtPassTwo.end(), 'f'));
    EXPECT_NEAR(static_cast<double>(failedAtPassTwo) / static_cast<double>(gridAtPassTwo.size()),
                0.328, 0.02);
    // At the end one sector of 512 bytes is left, and rate and estimate are over.
    EXPECT_EQ(DetailValues(*window),
              (std::vector<std::string>{"99.5 kB of 100 kB", "-", "-", "512 B"}));
    EXPECT_EQ(Caption(*window, "lblWaiting"), "");
    ExpectFailedCellsOnlyAt(*window, 39936.0 / 100000, 40447.0 / 100000);

    // Screen readers read each value with its caption, and the map's totals.
    const auto* unreadable = window->findChild<QLabel*>(QStringLiteral("lblUnreadable"));
    EXPECT_EQ(unreadable->accessibleName(), "Unreadable: 512 B");
    const auto* grid = window->findChild<FileGrid*>(QStringLiteral("picGrid"));
    EXPECT_EQ(grid->accessibleName(), "Map of the source");
    EXPECT_EQ(grid->accessibleDescription(), "99.5 kB copied, 512 B failed");
    const std::vector<std::string> legend = {
        Caption(*window, "lblLegendCopied"), Caption(*window, "lblLegendFailed"),
        Caption(*window, "lblLegendNotTried"), Caption(*window, "lblLegendBeingRead")};
    EXPECT_EQ(legend, (std::vector<std::string>{"Copied", "Failed", "Not tried", "Being read"}));

    // A larger window keeps its controls in place and shows the source in more cells.
    const QRect log = PassLog(*window).geometry();
    const std::int64_t cellsBefore = grid->CellCount();
    window->resize(600, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(PassLog(*window).geometry(), log);
    EXPECT_GT(grid->CellCount(), 3 * cellsBefore);
    ExpectFailedCellsOnlyAt(*window, 39936.0 / 100000, 40447.0 / 100000);
}

// With "Skip damaged areas first" on, each pass names its kind in the log; the bad sector is
// lost as by the plain passes, and the details count only it as failed, though the sweep
// copies what the first pass skipped and trimming copies pieces of a block that failed.
TEST_F(ProcessWindowTest, SkippingNamesEachPassAndLosesWhatThePlainPassesLose) {
    Options().SkipDamaged = true;
    faults.badRanges = {{39936, 512}};
    std::unique_ptr<frmProcess> window = Window();
    Run(*window);

    EXPECT_EQ(
        LogLines(*window),
        (std::vector<std::string>{
            "Pass 1: copying, skipping ahead after read errors", "Error reading block 2 at 32,769.",
            "Read 1 of 2 blocks (50.00%)", "Pass 2: reading the skipped areas",
            "Read 2 of 2 blocks (100.00%)", "Pass 3: trimming damaged areas from their edges",
            "Error reading block 15 at 39,937.", "Read 63 of 64 blocks (98.44%)",
            "512 bytes could not be copied (0.51%)."}));
    EXPECT_EQ(CountLabels(*window), (std::vector<std::string>{"3/6", "512", "-", "1"}));
    EXPECT_EQ(ReadBytes(destination).size(), 100000u);
    const auto* grid = window->findChild<FileGrid*>(QStringLiteral("picGrid"));
    EXPECT_EQ(grid->accessibleDescription(), "99.5 kB copied, 512 B failed");
    ExpectFailedCellsOnlyAt(*window, 39936.0 / 100000, 40447.0 / 100000);
}

// Reading the files first on a FAT image: the window names the structures' pass and the files,
// shows the files' row while they are read, and copies the whole image.
TEST_F(ProcessWindowTest, FilesFirstNamesItsPartsAndCopiesTheWholeImage) {
    const FileSystemImage fat = MakeFat(dir, "fat.img", 16);
    ASSERT_TRUE(fat.skipReason.empty()) << fat.skipReason;
    std::filesystem::copy_file(fat.path, source, std::filesystem::copy_options::overwrite_existing);
    Options().SkipDamaged = true;
    Options().FilesFirst = true;
    std::unique_ptr<frmProcess> window = Window();
    bool filesRowShown = false;
    files.beforeSourceRead = [&](int) {
        const auto* row = window->findChild<QLabel*>(QStringLiteral("lblFiles"));
        filesRowShown = filesRowShown || row->isVisible();
    };
    Run(*window);

    const std::vector<std::string> log = LogLines(*window);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Pass 1: reading the partition table and the file systems' structures");
    EXPECT_NE(std::ranges::find(log, "The source: file system FAT, its files read first."),
              log.end());
    EXPECT_NE(std::ranges::find(log, "Reading the rest of the source."), log.end());
    EXPECT_TRUE(log.back().starts_with("File duplicated after ")) << log.back();
    EXPECT_TRUE(filesRowShown) << "the details never showed the files' row";
    EXPECT_EQ(ReadBytes(destination), ReadBytes(fat.path));
}

// With details on, the end says in plain words where the copy is and what it lost, down to
// the files, and leads to them: Show the files opens the files window on the copy.
TEST_F(ProcessWindowTest, TheEndSaysWhereTheCopyIsAndLeadsToTheFiles) {
    const FileSystemImage fat = MakeFat(dir, "fat.img", 16);
    ASSERT_TRUE(fat.skipReason.empty()) << fat.skipReason;
    const TestFile& hit = fat.files.front();
    const std::vector<ByteRange> lost = RangesOfFile(ScanRecords(fat.path), hit.id, 0, 512);
    ASSERT_FALSE(lost.empty());
    const std::string name = hit.path.substr(hit.path.rfind('/') + 1);
    const struct {
        const char* name;
        bool fileSystem;
        std::vector<FaultyFileSystem::Range> bad;
        std::string summary;
    } cases[] = {
        {"Clean", false, {}, "Copied to " + destination + ". Everything was copied."},
        {"NoFileSystem",
         false,
         {{39936, 512}},
         "Copied to " + destination + ". 512 bytes could not be copied (0.51%)."},
        {"AFileLostBytes",
         true,
         {{lost.front().start, 512}},
         "Copied to " + destination + ". Files that lost bytes: " + name + " (512 B of " +
             FormatBytes(static_cast<double>(hit.size), {}) + ")."},
    };
    Options().RescueMap = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileSystem)
            std::filesystem::copy_file(fat.path, source,
                                       std::filesystem::copy_options::overwrite_existing);
        faults.badRanges = c.bad;
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map");
        std::unique_ptr<frmProcess> window = Window();
        const int heightBefore = window->height();
        Run(*window);
        const auto* summary = window->findChild<EndSummary*>(QStringLiteral("fraSummary"));
        ASSERT_NE(summary, nullptr);
        for (int round = 0; round < 500 && summary->Text().endsWith(QStringLiteral("..."));
             ++round) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(summary->isVisible());
        EXPECT_EQ(Caption(*window, "lblSummary"), c.summary);
        EXPECT_EQ(window->height(), heightBefore + EndSummary::LeastHeight)
            << "the details keep their room";
        EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("cmdOpenFolder"))->isVisible());

        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (auto* files = qobject_cast<frmFiles*>(QApplication::activeModalWidget())) {
                opened = files->metaObject()->className();
                files->reject();
            }
        });
        window->findChild<QPushButton*>(QStringLiteral("cmdShowFiles"))->click();
        EXPECT_EQ(opened, QStringLiteral("frmFiles"));
    }
}

// The source as a drive its user may not open, which the disk service hands over once the
// password has been given: here, once the window's own event loop has run a timer.
class DriveAfterPassword final : public ForwardingFileSystem {
public:
    explicit DriveAfterPassword(FileSystem& files) : ForwardingFileSystem(files) {}

    std::atomic<bool> passwordGiven = false;
    bool givenWhileAsked = false;

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure) override {
        if (mode == OpenMode::Source) {
            *failure = {OpenFailure::NotPermitted, EACCES};
            return nullptr;
        }
        return Files().Open(path, mode, failure);
    }
    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!passwordGiven && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        givenWhileAsked = passwordGiven;
        grant = givenWhileAsked ? DriveGrant::Granted : DriveGrant::Dismissed;
        return givenWhileAsked ? Files().Open(path, mode) : nullptr;
    }
    FileKind Kind(const std::string& path) override {
        return path.ends_with("source.bin") ? FileKind::Drive : Files().Kind(path);
    }
};

TEST_F(ProcessWindowTest, WindowStaysAliveWhileThePasswordIsAskedFor) {
    DriveAfterPassword drive(faults);
    frmProcess window(nullptr, source, destination, FourSizes, drive);
    std::vector<std::string> logWhileAsking;
    QTimer::singleShot(50, &window, [&] {
        logWhileAsking = LogLines(window);
        drive.passwordGiven = true;
    });
    Run(window);

    EXPECT_TRUE(drive.givenWhileAsked) << "the window froze while the password was asked for";
    EXPECT_EQ(logWhileAsking,
              std::vector<std::string>{"Waiting for permission to read " + source + "..."});
    EXPECT_EQ(ReadBytes(destination), Pattern(100000));
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(ProcessWindowTest, EmptySourceFinishesWithoutAnyBlock) {
    WriteBytes(source, {});
    std::unique_ptr<frmProcess> window = Window();
    Run(*window);

    EXPECT_EQ(ValueLabels(*window), (std::vector<std::string>{"-", "-", "-", "-", "--:--:--"}));
    EXPECT_EQ(LogLines(*window), (std::vector<std::string>{"Read 0 of 0 blocks (100.00%)",
                                                           "File duplicated after 1 passes."}));
    EXPECT_EQ(MapRow(*window, 0, 5), std::string(260, '.'));
}

// With "Keep a rescue map" on, a stopped rescue of this source into this file is offered for
// resuming before anything is touched: Resume (the default) reads only the rest, even with
// "Empty destination before start" on; Start afresh asks whether to overwrite and copies
// everything; Cancel leaves both files as they were. A map that does not fit is offered
// nothing: it goes aside as .bad once the user agrees to overwrite.
TEST_F(ProcessWindowTest, OffersToResumeTheRescueAnEarlierJobLeft) {
    Options().RescueMap = true;
    std::vector<char> copiedBefore = Pattern(100000);
    copiedBefore.resize(65536);
    const std::string fitting = "0x0 ? 1\n0x0 0x10000 +\n0x10000 0x86A0 ?\n";
    const std::string mapPath = destination + ".map";
    const struct {
        const char* name;
        std::string map;
        std::vector<int> clicks; // on each box, left to right from 0
        int reads;               // 0: the job ends before it reads
        std::vector<std::string> log;
    } cases[] = {
        {"Resume",
         fitting,
         {0},
         2,
         {"Rescue map: " + mapPath, "Resuming: 65,536 bytes were copied before.",
          "Read 2 of 2 blocks (100.00%)", "File duplicated after 1 passes."}},
        {"StartAfresh",
         fitting,
         {1, 0},
         4,
         {"Rescue map: " + mapPath, "Read 4 of 4 blocks (100.00%)",
          "File duplicated after 1 passes."}},
        {"Cancel", fitting, {2}, 0, {}},
        {"MapThatDoesNotFit",
         "0x0 ? 1\n0x0 0x100 +\n",
         {0},
         4,
         {"Rescue map: " + mapPath,
          "The rescue map does not fit this source; it was started afresh.",
          "Read 4 of 4 blocks (100.00%)", "File duplicated after 1 passes."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(destination, copiedBefore);
        std::filesystem::remove(mapPath + ".bad");
        WriteBytes(mapPath, {c.map.begin(), c.map.end()});
        const utimbuf stoppedAt{1'800'000'000, 1'800'000'000};
        ASSERT_EQ(::utime(mapPath.c_str(), &stoppedAt), 0);
        for (const int click : c.clicks)
            answerer.ClickAt(click);
        files.sourceReads = 0;
        std::unique_ptr<frmProcess> window = Window();
        // Before the first read the details show the earlier copy.
        std::string copiedAtStart;
        files.beforeSourceRead = [&](int read) {
            if (read == 1)
                copiedAtStart = Caption(*window, "lblCopied");
        };
        Run(*window);

        const bool offered = c.map == fitting;
        ASSERT_EQ(answerer.boxes.size(), c.clicks.size());
        const QString when =
            QLocale().toString(QDateTime::fromSecsSinceEpoch(1'800'000'000), QLocale::ShortFormat);
        if (offered) {
            const BoxSnapshot& question = answerer.boxes[0];
            EXPECT_EQ(question.text, "A rescue of this source into this file stopped at 65% on " +
                                         when + ". Resume it?");
            EXPECT_EQ(question.icon, QMessageBox::Question);
            EXPECT_EQ(question.buttons, QStringList({"&Resume", "Start &afresh", "Cancel"}));
            EXPECT_EQ(question.defaultButton, "&Resume");
        }
        if (c.clicks.size() > 1 || !offered) {
            EXPECT_EQ(answerer.boxes.back().text,
                      "Destination already exists. Do you wish to overwrite?");
        }
        EXPECT_EQ(std::filesystem::exists(mapPath + ".bad"), !offered);
        answerer.boxes.clear();
        EXPECT_EQ(files.sourceReads, c.reads);
        EXPECT_EQ(LogLines(*window), c.log);
        if (c.reads == 0) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(ReadBytes(destination), copiedBefore);
            EXPECT_EQ(ReadBytes(mapPath), std::vector<char>(c.map.begin(), c.map.end()));
            continue;
        }
        EXPECT_EQ(ReadBytes(destination), Pattern(100000));
        EXPECT_EQ(copiedAtStart, c.reads == 2 ? "65.5 kB of 100 kB" : "0 B of 100 kB");
    }
}

} // namespace
