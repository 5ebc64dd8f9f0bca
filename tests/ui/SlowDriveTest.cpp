// A drive that takes seconds over one read, under a real progress window on the faulty FUSE
// disk: the window keeps counting and answers the user at once, and the job ends cleanly
// once the read has returned.
#include "lang/mdlLang.h"
#include "platform/FileSystem.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/JobWindowDefaults.h"
#include "tests/ui/WindowProbe.h"
#include "ui/FileGrid.h"
#include "ui/frmProcess.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The second 32 KiB block of the source takes this long to read.
constexpr auto SlowRead = 2500ms;
// When the user acts, counted from the first moment the window could notice the wait.
constexpr auto ActAfter = 300ms;
constexpr auto LookAfter = 2300ms;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 11 + 1);
    return bytes;
}

// Descriptors this process holds open on path.
int OpenDescriptors(const std::string& path) {
    int open = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        open += std::filesystem::read_symlink(fd.path(), error) == path ? 1 : 0;
    return open;
}

class SlowDriveTest : public testing::Test {
protected:
    void SetUp() override {
        UseJobWindowDefaults();
        WriteBytes(backing, Pattern(100000));
    }

    TempDir dir;
    const std::string backing = dir.Path("backing.bin");
    const std::string destination = dir.Path("copy.bin");
    BoxAnswerer answerer;
};

TEST_F(SlowDriveTest, TheWindowAnswersAtOnceWhileAReadTakesSeconds) {
    enum class Action { Watch, Cancel, CloseBox };
    struct Case {
        const char* name;
        Action action;
        std::size_t copied; // what the destination holds at the end
    };
    const std::vector<char> content = Pattern(100000);
    const std::vector<Case> cases = {
        {"nothing clicked", Action::Watch, 100000},
        {"Cancel, then Yes", Action::Cancel, 65536}, // the waiting block is still kept
        {"close box", Action::CloseBox, 32768},      // the job ends as the read returns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyDiskMount mount(backing, FaultyDiskMount::Caching::DirectIo, {},
                              {{40000, 1, SlowRead}});
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        std::filesystem::remove(destination);
        ReadHookFileSystem files(LocalFileSystem());
        QWidget owner; // the main window, which takes no input while a job runs
        auto window = std::make_unique<frmProcess>(&owner, mount.DiskPath(), destination,
                                                   std::vector<std::int32_t>{32768}, files);
        frmProcess& shown = *window;

        Clock::time_point due;
        std::optional<Clock::duration> answeredAfter;
        std::vector<std::string> early;
        std::vector<std::string> late;
        bool ownerEnabledLate = true;
        std::string cellsLate;
        std::string lastLineLate;
        bool cancelEnabledLate = false;
        const auto look = [&] {
            return std::vector<std::string>{Caption(shown, "lblTime"),
                                            Caption(shown, "lblWaiting")};
        };
        const auto act = [&] {
            early = look();
            if (c.action == Action::Cancel) {
                answerer.Then([&](QMessageBox& box) {
                    answeredAfter = Clock::now() - due;
                    BoxAnswerer::ClickAt(box, 0);
                });
                shown.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            } else if (c.action == Action::CloseBox) {
                QCloseEvent close;
                QCoreApplication::sendEvent(shown.windowHandle(), &close);
                if (!shown.isVisible())
                    answeredAfter = Clock::now() - due;
            }
        };
        // What the hook posts runs as soon as the window's thread is free again: while the
        // read of block 2 waits.
        files.beforeSourceRead = [&](int read) {
            if (read != 2)
                return;
            QMetaObject::invokeMethod(
                &shown,
                [&] {
                    due = Clock::now() + ActAfter;
                    QTimer::singleShot(ActAfter, &shown, act);
                    QTimer::singleShot(LookAfter, &shown, [&] {
                        late = look();
                        ownerEnabledLate = owner.isEnabled();
                        const std::vector<std::string> lines = LogLines(shown);
                        lastLineLate = lines.empty() ? "" : lines.back();
                        cancelEnabledLate =
                            shown.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->isEnabled();
                        cellsLate.clear();
                        const auto* grid = shown.findChild<FileGrid*>(QStringLiteral("picGrid"));
                        for (std::int64_t cell = 0; cell < grid->CellCount(); ++cell)
                            cellsLate +=
                                grid->CellState(cell) == MapBuckets::State::BeingRead ? 'r' : '-';
                    });
                },
                Qt::QueuedConnection);
        };

        const Clock::time_point started = Clock::now();
        shown.show();
        const QString close = QString::fromStdString(Language().LoadString(8));
        while (shown.isVisible() &&
               shown.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text() != close) {
            QCoreApplication::processEvents();
            ASSERT_LT(Clock::now() - started, 20s) << "the job did not end";
        }
        const Clock::duration took = Clock::now() - started;

        ASSERT_EQ(early.size(), 2u) << "the window did nothing while the read waited";
        EXPECT_EQ(early, (std::vector<std::string>{"00:00:00", ""}));
        if (c.action == Action::Watch) {
            // The time counts on, the wait is told, and the grid shows the block being read.
            EXPECT_EQ(late, (std::vector<std::string>{"00:00:02", "Waiting for the drive: 2 s"}));
            EXPECT_NE(cellsLate.find('r'), std::string::npos);
            EXPECT_TRUE(cancelEnabledLate);
            EXPECT_TRUE(shown.isVisible());
        } else {
            ASSERT_TRUE(answeredAfter) << "no answer while the read waited";
            EXPECT_LT(*answeredAfter, 100ms);
            EXPECT_FALSE(shown.isVisible());
        }
        if (c.action == Action::Cancel) {
            // Yes was answered while the read waits: the window says the job stops when the
            // drive answers, and Cancel has nothing left to do.
            EXPECT_EQ(lastLineLate, "Stopping: waiting for the drive to answer...");
            EXPECT_FALSE(cancelEnabledLate);
        }
        if (c.action == Action::CloseBox) {
            // Hidden at once, but the job is not over until its read returns: no second job
            // may start from the main window meanwhile.
            EXPECT_FALSE(ownerEnabledLate);
            EXPECT_TRUE(owner.isEnabled());
        }
        EXPECT_GE(took, SlowRead) << "the job ended before its read";
        EXPECT_EQ(ReadBytes(destination),
                  std::vector<char>(content.begin(),
                                    content.begin() + static_cast<std::ptrdiff_t>(c.copied)));
        EXPECT_EQ(files.sourceReads, c.action == Action::Watch ? 4 : 2);
        EXPECT_EQ(OpenDescriptors(mount.DiskPath()), 0);
        EXPECT_EQ(OpenDescriptors(destination), 0);
        EXPECT_EQ(answerer.boxes.size(), c.action == Action::Cancel ? 1u : 0u);
        answerer.boxes.clear();
    }
    EXPECT_EQ(answerer.unexpectedBoxes, 0);
}

// The drive goes away at the second block: the window tells of the wait and counts it, and
// Cancel becomes Give up. The drive comes back and the job ends whole; or the user gives up,
// and the job ends at once, with no question, keeping what was copied.
TEST_F(SlowDriveTest, TheWindowWaitsForADriveThatStopsAnswering) {
    const std::vector<char> content = Pattern(100000);
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up" : "comes back");
        FaultyDiskMount mount(backing, FaultyDiskMount::Caching::DirectIo, {});
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map");
        ReadHookFileSystem files(LocalFileSystem());
        files.beforeSourceRead = [&](int read) {
            if (read == 2) {
                ASSERT_TRUE(mount.Eject("ENODEV"));
            }
        };
        QWidget owner;
        frmProcess window(&owner, mount.DiskPath(), destination, std::vector<std::int32_t>{32768},
                          files);
        auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        const QString close = QString::fromStdString(Language().LoadString(8));
        bool sawWait = false;
        std::vector<std::string> linesWaiting;
        // The job runs inside the window's events: the user looks and acts from a timer.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &window, [&] {
            if (sawWait || cancel->text() != QStringLiteral("&Give up") ||
                !Caption(window, "lblBlocksProcessed").starts_with("Not answering for "))
                return;
            sawWait = true;
            linesWaiting = LogLines(window);
            if (giveUp)
                cancel->click();
            else
                EXPECT_TRUE(mount.Eject("back"));
        });
        user.start(50);
        const Clock::time_point started = Clock::now();
        window.show();
        while (window.isVisible() && cancel->text() != close) {
            QCoreApplication::processEvents();
            ASSERT_LT(Clock::now() - started, 20s) << "the job did not end";
        }
        ASSERT_TRUE(sawWait);
        EXPECT_NE(std::ranges::find(linesWaiting, "The drive stopped answering. Waiting for it "
                                                  "to come back — plug it in again if it was "
                                                  "unplugged."),
                  linesWaiting.end());
        if (giveUp) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(ReadBytes(destination),
                      std::vector<char>(content.begin(), content.begin() + 32768));
        } else {
            EXPECT_EQ(ReadBytes(destination), content);
            EXPECT_TRUE(LogLines(window).back().starts_with("File duplicated"));
        }
        EXPECT_EQ(OpenDescriptors(mount.DiskPath()), 0);
    }
    EXPECT_TRUE(answerer.boxes.empty()) << "giving up asks nothing";
    EXPECT_EQ(answerer.unexpectedBoxes, 0);
}

} // namespace
