// The progress window driven directly through its JobHost operations, without a job.
#include "settings/mdlOptions.h"
#include "tests/ui/WindowProbe.h"
#include "ui/FileGrid.h"
#include "ui/frmProcess.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr std::int64_t TiB = std::int64_t{1} << 40;

// The program's default: the details panel is part of the window.
struct DetailsOn {
    DetailsOn() { Options().Details = true; }
};

class ProcessDisplayTest : public testing::Test {
protected:
    DetailsOn details;
    // Never shown, so no job starts.
    frmProcess window{nullptr, "", "", {}};
};

TEST(ProcessLayoutTest, DetailsOffIsTheFixedWindowAndOnlyAddsAPanelBelowWhenOn) {
    struct Control {
        const char* name;
        QRect geometry;
        std::string text;
        bool value; // bold and right-aligned
    };
    const std::vector<Control> controls = {
        {"lblPassC", {4, 4, 80, 13}, "Pass:", false},
        {"lblPass", {86, 4, 180, 13}, "N/A", true},
        {"lblBlockSizeC", {4, 18, 80, 13}, "Block size:", false},
        {"lblBlockSize", {86, 18, 180, 13}, "N/A", true},
        {"lblBlocksProcessedC", {4, 34, 80, 13}, "Processed:", false},
        {"lblBlocksProcessed", {86, 34, 180, 13}, "N/A", true},
        {"lblBlocksReadErrC", {4, 48, 80, 13}, "Read errors:", false},
        {"lblBlocksReadErr", {86, 48, 180, 13}, "N/A", true},
        {"lblTime", {4, 184, 97, 13}, "--:--:--", false},
        {"cmdCancel", {170, 174, 96, 23}, "Cancel", false},
        {"lstPasses", {4, 66, 262, 82}, "", false},
        {"picMap", {4, 150, 262, 16}, "", false},
    };
    for (const bool details : {false, true}) {
        SCOPED_TRACE(details ? "details on" : "details off");
        Options().Details = details;
        frmProcess window(nullptr, "", "", {});
        EXPECT_TRUE(window.isModal());
        EXPECT_EQ(window.windowTitle(), "Process...");
        EXPECT_EQ(window.font().pointSize(), 8);
        for (const Control& control : controls) {
            SCOPED_TRACE(control.name);
            const auto* widget = window.findChild<QWidget*>(QLatin1String(control.name));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->geometry(), control.geometry);
            if (!control.text.empty()) {
                EXPECT_EQ(Caption(window, control.name), control.text);
            }
            EXPECT_EQ(widget->font().bold(), control.value);
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                EXPECT_EQ((label->alignment() & Qt::AlignRight) != 0, control.value);
            }
        }
        const auto* panel = window.findChild<QWidget*>(QStringLiteral("fraDetails"));
        if (!details) {
            EXPECT_EQ(window.size(), QSize(270, 201));
            EXPECT_EQ(window.minimumSize(), window.maximumSize());
            EXPECT_EQ(panel, nullptr);
            continue;
        }
        EXPECT_EQ(window.width(), 270);
        EXPECT_GT(window.height(), 201);
        EXPECT_NE(window.minimumSize(), window.maximumSize()) << "cannot be resized";
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->geometry(), QRect(0, 201, 270, window.height() - 201));
        for (const char* value : {"lblCopied", "lblRate", "lblTimeLeft", "lblUnreadable"})
            EXPECT_EQ(Caption(window, value), "N/A") << value;
    }
}

TEST_F(ProcessDisplayTest, BlocksUpdateTheStateAndLabelsShowItAtScreenRateAndAtPassEvents) {
    window.JobStarted(10 * 512, 2);
    window.PassStarting(1, 2, 32768);
    EXPECT_EQ(ValueLabels(window),
              (std::vector<std::string>{"1/2", "32,768", "-", "-", "--:--:--"}));
    window.PassBegun(10);
    EXPECT_EQ(Caption(window, "lblBlocksProcessed"), "0/10");
    EXPECT_EQ(Caption(window, "lblBlocksReadErr"), "0");

    // A block alone never repaints the labels...
    window.BlockProcessed(1, 10, {0, 512}, 3);
    EXPECT_EQ(Caption(window, "lblBlocksProcessed"), "0/10");
    // ...a failure shows everything at once...
    window.BlockFailed(1, 2, {512, 512}, 1);
    window.BlockProcessed(2, 10, {512, 512}, 4);
    EXPECT_EQ(ValueLabels(window),
              (std::vector<std::string>{"1/2", "32,768", "1/10", "1", "00:00:03"}));
    // ...pumping after a screen interval shows the latest block...
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    window.PumpEvents();
    EXPECT_EQ(ValueLabels(window),
              (std::vector<std::string>{"1/2", "32,768", "2/10", "1", "00:00:04"}));
    // ...and the end of the pass shows its exact last state.
    window.BlockProcessed(10, 10, {4608, 512}, 5);
    window.PassEnded(10);
    EXPECT_EQ(ValueLabels(window),
              (std::vector<std::string>{"1/2", "32,768", "10/10", "1", "00:00:05"}));
}

TEST_F(ProcessDisplayTest, ElapsedTimeIsHoursMinutesSecondsOfAtLeastTwoDigits) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "00:00:00"},    {59, "00:00:59"},      {187, "00:03:07"}, {3599, "00:59:59"},
        {3600, "01:00:00"}, {360000, "100:00:00"}, {-1, "00:00:00"}, // a clock that went back shows
                                                                     // no nonsense
    };
    window.JobStarted(512, 1);
    window.PassBegun(1);
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        window.BlockProcessed(1, 1, {0, 512}, seconds);
        window.PassEnded(1);
        EXPECT_EQ(Caption(window, "lblTime"), text);
    }
}

TEST_F(ProcessDisplayTest, MapShowsProgressAndFailuresForAnyFileLength) {
    struct Case {
        const char* name;
        std::int64_t fileLength;
        int passTotal;
        int failedPass;
        std::int64_t start;
        std::int64_t length;
        int firstColumn; // expected highlighted columns of the failed pass's row
        int lastColumn;
    };
    const std::vector<Case> cases = {
        {"last sector of 16 TiB", 16 * TiB, 4, 4, 16 * TiB - 512, 512, 259, 259},
        {"first sector of 16 TiB", 16 * TiB, 4, 1, 0, 512, 0, 0},
        {"middle of 100,000 bytes", 100000, 4, 2, 32768, 8192, 85, 106},
        {"the only byte", 1, 1, 1, 0, 1, 0, 259},
        {"the largest file", INT64_MAX, 2, 2, INT64_MAX - 1024, 1024, 259, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmProcess fresh(nullptr, "", "", {});
        const int rows = c.passTotal + 1;
        fresh.JobStarted(c.fileLength, c.passTotal);
        fresh.PassStarting(c.failedPass, c.passTotal, c.length);
        fresh.PassBegun(1);
        fresh.BlockFailed(c.failedPass, 1, {c.start, c.length}, 1);
        fresh.BlockProcessed(1, 1, {c.start, c.length}, 0);
        fresh.PassEnded(1);

        const std::string failed = MapRow(fresh, c.failedPass, rows);
        EXPECT_EQ(failed.find('#'), static_cast<std::size_t>(c.firstColumn));
        EXPECT_EQ(failed.rfind('#'), static_cast<std::size_t>(c.lastColumn));
        EXPECT_EQ(failed.find('.', static_cast<std::size_t>(c.firstColumn)),
                  c.lastColumn == 259 ? std::string::npos
                                      : static_cast<std::size_t>(c.lastColumn + 1));
        // Row 0 runs from the start of the file to the end of the block just processed.
        const std::string progress = MapRow(fresh, 0, rows);
        EXPECT_EQ(progress.find('.'), c.lastColumn == 259
                                          ? std::string::npos
                                          : static_cast<std::size_t>(c.lastColumn + 1));
        for (int row = 1; row < rows; ++row) {
            if (row != c.failedPass) {
                EXPECT_EQ(MapRow(fresh, row, rows).find('#'), std::string::npos) << "row " << row;
            }
        }
    }
}

TEST_F(ProcessDisplayTest, MapKeepsFailuresAcrossPassesAndClearsOnlyTheProgressRow) {
    window.JobStarted(1000, 2);
    window.PassBegun(2);
    window.BlockFailed(1, 2, {500, 500}, 1);
    window.BlockProcessed(2, 2, {500, 500}, 0);
    window.PassEnded(2);
    window.PassBegun(1); // pass 2 starts: row 0 is cleared, row 1 keeps its mark
    window.PassEnded(1);
    EXPECT_EQ(MapRow(window, 0, 3), std::string(260, '.'));
    EXPECT_EQ(MapRow(window, 1, 3), std::string(130, '.') + std::string(130, '#'));
    EXPECT_EQ(MapRow(window, 2, 3), std::string(260, '.'));
}

// A job that resumes an earlier one: what that one copied shows on the progress row while
// the first pass runs, and no longer from the second pass on.
TEST_F(ProcessDisplayTest, MapShowsWhatEarlierJobsCopiedDuringTheFirstPass) {
    window.JobStarted(1000, 2);
    window.CopiedBefore({{0, 250}, {750, 250}});
    window.PassStarting(1, 2, 500);
    window.PassBegun(1);
    EXPECT_EQ(MapRow(window, 0, 3),
              std::string(65, '#') + std::string(130, '.') + std::string(65, '#'));
    window.BlockProcessed(1, 1, {250, 500}, 0);
    window.PassEnded(1);
    EXPECT_EQ(MapRow(window, 0, 3), std::string(260, '#'));
    window.PassStarting(2, 2, 250);
    window.PassBegun(0);
    EXPECT_EQ(MapRow(window, 0, 3), std::string(260, '.'));
}

// A pass that reads from the far end first (a sweep) or from both edges of each damaged area
// (trimming) shows its share of blocks done on the progress row; one in file order, where it
// has got to.
TEST_F(ProcessDisplayTest, ProgressRowFollowsThePhaseWhateverOrderItReadsIn) {
    const struct {
        const char* name;
        Phase phase;
        std::string row; // after the first of four blocks, the last quarter of the source
    } cases[] = {
        {"Splitting", Phase::Splitting, std::string(260, '#')},
        {"Sweeping", Phase::Sweeping, std::string(65, '#') + std::string(195, '.')},
        {"Trimming", Phase::Trimming, std::string(65, '#') + std::string(195, '.')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmProcess fresh(nullptr, "", "", {});
        fresh.JobStarted(1000, 1);
        fresh.PassStarting(1, 1, 250);
        fresh.PhaseStarting(c.phase);
        fresh.PassBegun(4);
        fresh.BlockProcessed(1, 4, {750, 250}, 0);
        EXPECT_EQ(MapRow(fresh, 0, 2), c.row);
    }
}

// However many passes the list holds, and so however many rows share the map's 14 pixel
// lines, no pass's fills erase the marks of another pass.
TEST_F(ProcessDisplayTest, MapKeepsTheMarksOfEveryPassHoweverManyPasses) {
    constexpr std::int64_t BytesPerColumn = 1000;
    constexpr std::int64_t FileLength = 260 * BytesPerColumn;
    for (const int passes : {4, 13, 14, 15, 30, 100}) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        frmProcess fresh(nullptr, "", "", {});
        fresh.JobStarted(FileLength, passes);
        // Pass p fails one block, which lies in column 2p alone.
        for (int pass = 1; pass <= passes; ++pass) {
            fresh.PassStarting(pass, passes, BytesPerColumn);
            fresh.PassBegun(1);
            fresh.BlockFailed(pass, 1, {2 * pass * BytesPerColumn, BytesPerColumn}, 1);
            fresh.BlockProcessed(1, 1, {0, FileLength}, 0);
            fresh.PassEnded(1);
        }

        EXPECT_EQ(MapLine(fresh, 0), std::string(260, '#')) << "the pass under way";
        // Lines of pass rows: marks in the pass columns only, each pass's column marked on a
        // line, and the passes in order from top to bottom.
        int previousLine = 0;
        std::vector<int> lastLineOfPass(static_cast<std::size_t>(passes) + 1, -1);
        for (int y = 1; y < MapHeight(fresh); ++y) {
            const std::string line = MapLine(fresh, y);
            if (line == std::string(260, '#'))
                continue; // still the progress row's band
            for (std::size_t x = 0; x < line.size(); ++x) {
                if (line[x] != '#')
                    continue;
                const bool passColumn = x % 2 == 0 && x >= 2 && x <= 2u * passes;
                ASSERT_TRUE(passColumn) << "stray mark at column " << x << " of line " << y;
                lastLineOfPass[x / 2] = y;
            }
        }
        for (int pass = 1; pass <= passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            const int line = lastLineOfPass[static_cast<std::size_t>(pass)];
            ASSERT_GT(line, 0) << "the pass's failure vanished from the map";
            EXPECT_GE(line, previousLine);
            previousLine = line;
        }
    }
}

// Colour-blind users tell the grid's states apart by brightness: every two of them differ
// by a contrast ratio of nearly 2 at least.
TEST(FileGridTest, StatesDifferInBrightness) {
    const auto luminance = [](QColor colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const std::vector<MapBuckets::State> states = {
        MapBuckets::State::NotTried, MapBuckets::State::BeingRead, MapBuckets::State::Copied,
        MapBuckets::State::Failed};
    for (std::size_t a = 0; a < states.size(); ++a) {
        for (std::size_t b = a + 1; b < states.size(); ++b) {
            const double lighter = luminance(FileGrid::Colour(states[a]));
            const double darker = luminance(FileGrid::Colour(states[b]));
            EXPECT_GE((lighter + 0.05) / (darker + 0.05), 1.9) << "states " << a << " and " << b;
        }
    }
}

TEST_F(ProcessDisplayTest, EmptyFileDrawsNothing) {
    window.JobStarted(0, 1);
    window.PassStarting(1, 1, 512);
    window.PassBegun(0);
    window.PassEnded(0);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(MapRow(window, row, 2), std::string(260, '.'));
    EXPECT_EQ(Caption(window, "lblTime"), "--:--:--");
}

} // namespace
