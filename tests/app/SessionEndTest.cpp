// A logout or shutdown (SIGTERM) or a closed terminal (SIGHUP) while a job waits on a slow
// drive: the window goes, the job ends after the read under way with its rescue map saved and
// its files closed, and the program shuts down as when its main window closes.
#include "app/TerminationSignals.h"
#include "app/mdlMain.h"
#include "rescuemap/MapFile.h"
#include "settings/mdlOptions.h"
#include "tests/engine/MapChecks.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/JobWindowDefaults.h"
#include "ui/frmProcess.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto SlowRead = 1500ms;
constexpr std::int64_t Length = 100000;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 5 + 2);
    return bytes;
}

// The program's way to end on these signals, as main() installs it: once per process.
void InstallOnce() {
    static const bool installed = [] {
        EndOnTerminationSignals(EndSession);
        return true;
    }();
    (void)installed;
}

class SessionEndTest : public testing::TestWithParam<int> {
protected:
    ConfigHome config;
    TempDir dir;
};

TEST_P(SessionEndTest, TheJobStopsAfterItsReadWithItsMapSavedAndTheProgramEnds) {
    InstallOnce();
    UseJobWindowDefaults();
    Options().RescueMap = true;
    const std::string backing = dir.Path("backing");
    const std::string destination = dir.Path("copy.img");
    WriteBytes(backing, Pattern(Length));
    FaultyDiskMount disk(backing, FaultyDiskMount::Caching::DirectIo, {}, {{40000, 1, SlowRead}});
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    ReadHookFileSystem files(LocalFileSystem());
    frmProcess window(nullptr, disk.DiskPath(), destination, {32768}, files);
    // The signal comes to the process, as a session manager sends it, while the second
    // block's read waits on the drive: the thread reading must not be the one that takes it.
    files.beforeSourceRead = [&](int read) {
        if (read == 2)
            QTimer::singleShot(200ms, [] { ::kill(::getpid(), GetParam()); });
    };

    // The job runs inside the event processing; what happens meanwhile is seen from a timer.
    std::optional<Clock::duration> hiddenAfter;
    QTimer watch;
    const Clock::time_point started = Clock::now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!hiddenAfter && !window.isVisible())
            hiddenAfter = Clock::now() - started;
    });
    watch.start(10);
    window.show();
    // The window goes at once; the job saves the map on its way out, once the read has
    // returned.
    const auto saved = [&] {
        const MapFileRead read = ReadMapFile(destination + ".map", Length);
        return read.map && !CopiedRanges(*read.map).empty();
    };
    while (!saved() && Clock::now() - started < 20s)
        QCoreApplication::processEvents();
    EXPECT_GE(Clock::now() - started, SlowRead);
    ASSERT_TRUE(hiddenAfter);
    EXPECT_LT(*hiddenAfter, SlowRead) << "the window waited for the read";

    const MapFileRead map = ReadMapFile(destination + ".map", Length);
    ASSERT_EQ(map.state, MapFileState::Read);
    EXPECT_EQ(CopiedRanges(*map.map), (std::vector<ByteRange>{{0, 32768}}));
    EXPECT_EQ(CopiedButNotHeld(CopiedRanges(*map.map), Pattern(Length), ReadBytes(destination)),
              std::vector<std::int64_t>{});
    EXPECT_TRUE(std::filesystem::exists(config.StorePath())) << "shut down as a close would";

    // The shut-down asked every event loop to end; a fresh one clears that for the tests after.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

} // namespace
