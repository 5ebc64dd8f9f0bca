// The details panel driven directly: what it says of the job's figures and of waits.
#include "ui/DetailsPanel.h"

#include "tests/ui/WindowProbe.h"
#include "ui/FileGrid.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Decimal megabytes, the unit the panel's texts count in: 10 * MB is shown as "10.0 MB".
constexpr std::int64_t MB = 1000 * 1000;

class DetailsPanelTest : public testing::Test {
protected:
    // Copied, rate, time left, unreadable and the wait, as shown now.
    std::vector<std::string> Shown() {
        // The captions are read only after Show, so that they stand for everything reported to the
        // panel up to this call.
        panel.Show();
        return {Caption(panel, "lblCopied"), Caption(panel, "lblRate"),
                Caption(panel, "lblTimeLeft"), Caption(panel, "lblUnreadable"),
                Caption(panel, "lblWaiting")};
    }
    // Searches the grid cell by cell and stops at the first one in the BeingRead state; a grid
    // with no cells gives false.
    bool ShowsABlockBeingRead() const {
        const auto* grid = panel.findChild<FileGrid*>(QStringLiteral("picGrid"));
        for (std::int64_t cell = 0; cell < grid->CellCount(); ++cell) {
            if (grid->CellState(cell) == MapBuckets::State::BeingRead)
                return true;
        }
        return false;
    }

    DetailsPanel panel{nullptr};
};

TEST_F(DetailsPanelTest, ShowsTheJobsFiguresInWords) {
    panel.resize(300, 300);
    panel.JobStarted(10 * MB);
    panel.PassStarting(false);
    // Nothing has been measured yet: copied and unreadable start at zero, while rate and time left
    // are unknown rather than zero.
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"0 B of 10.0 MB", "unknown", "unknown", "0 B", ""}));

    // The cases run one after another on the same panel, so each must also replace what the one
    // before it left. A time range is rounded outwards to whole minutes: 130 s is 2.2 min and
    // becomes 2, 190 s is 3.2 min and becomes 4. Under a minute, as with 40 and 50, it stays in
    // seconds. A rate of 0.0 is a known rate and reads "0 B/s"; a time left that was not given
    // reads "unknown", but an empty TimeLeft{} reads "about 0 s".
    const struct {
        const char* name;
        JobFigures figures;
        std::vector<std::string> shown;
    } cases[] = {
        {"UnderWay",
         {.sourceLength = 10 * MB,
          .copied = 4 * MB,
          .unreadable = MB,
          .notTried = 5 * MB,
          .rate = 1e6,
          .timeLeft = TimeLeft{130, 190}},
         {"4.00 MB of 10.0 MB", "1.00 MB/s", "about 2–4 min", "1.00 MB", ""}},
        {"NoEstimateYet",
         {.sourceLength = 10 * MB, .copied = MB, .notTried = 9 * MB, .rate = 0.0},
         {"1.00 MB of 10.0 MB", "0 B/s", "unknown", "0 B", ""}},
        // Rounded, 512 bytes short would read as all copied.
        {"ShortOfTheWholeByASector",
         {.sourceLength = 10 * MB,
          .copied = 10 * MB - 512,
          .unreadable = 512,
          .rate = 0.0,
          .timeLeft = TimeLeft{40, 50}},
         {"9,999,488 of 10,000,000 bytes", "0 B/s", "about 40–50 s", "512 B", ""}},
        {"AllCopied",
         {.sourceLength = 10 * MB, .copied = 10 * MB, .rate = 1e6, .timeLeft = TimeLeft{}},
         {"10.0 MB of 10.0 MB", "1.00 MB/s", "about 0 s", "0 B", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.FiguresChanged(c.figures);
        EXPECT_EQ(Shown(), c.shown);
    }

    // A read waits: said from two seconds on, with its block shown as being read.
    panel.FiguresChanged(cases[0].figures);
    // The second argument is in milliseconds: 1999 is just short of the two seconds, and 12500 is
    // cut to 12 s, not rounded up. The figures of the first case were put back above because the
    // loop ended with everything copied.
    panel.WaitingForRead({5 * MB, MB}, 1999);
    EXPECT_EQ(Shown().back(), "");
    // The grid marks the block from the first report on, even while the wait is still too short
    // for words.
    EXPECT_TRUE(ShowsABlockBeingRead());
    panel.WaitingForRead({5 * MB, MB}, 12500);
    EXPECT_EQ(Shown().back(), "Waiting for the drive: 12 s");
    // The block arriving ends the wait: both the text and the mark on the grid have to go.
    panel.BlockProcessed({5 * MB, MB});
    EXPECT_EQ(Shown().back(), "");
    EXPECT_FALSE(ShowsABlockBeingRead());

    // The end has no rate and no time left.
    panel.JobFinished();
    // Copied and unreadable keep the last figures reported, those of the first case.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"4.00 MB of 10.0 MB", "-", "-", "1.00 MB", ""}));
    // A screen reader reads each value with its caption.
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("lblCopied"))->accessibleName(),
              "Copied: 4.00 MB of 10.0 MB");
    // The grid shows its states as colours alone, so its description carries the totals as text.
    EXPECT_EQ(panel.findChild<FileGrid*>(QStringLiteral("picGrid"))->accessibleDescription(),
              "4.00 MB copied, 1.00 MB failed");
}

TEST_F(DetailsPanelTest, WhatAnEarlierJobCopiedIsDrawnFromTheStart) {
    panel.resize(300, 300);
    panel.JobStarted(10 * MB);
    // Reported after JobStarted and before the first pass. With the block processed below, the
    // first 7 of 10 MB are copied.
    panel.CopiedBefore({0, 6 * MB});
    panel.PassStarting(false);
    panel.BlockProcessed({6 * MB, MB});
    // Called for the panel.Show() inside it; the texts do not matter here.
    Shown();
    const auto* grid = panel.findChild<FileGrid*>(QStringLiteral("picGrid"));
    EXPECT_EQ(grid->CellState(0), MapBuckets::State::Copied);
    // 13/20 of the cells is 6.5 MB into the source, inside the block this job copied itself, while
    // cell 0 belongs to the earlier job. Fractions of CellCount keep the test independent of how
    // many cells the grid has.
    EXPECT_EQ(grid->CellState(grid->CellCount() * 13 / 20), MapBuckets::State::Copied);
    EXPECT_EQ(grid->CellState(grid->CellCount() - 1), MapBuckets::State::NotTried);
}
// The slow zones the job left for later show while any wait, and not once the job ends.
// The rows that belong to one part of a job: shown while it lasts, gone once it is over or
// the job has ended.
TEST_F(DetailsPanelTest, RowsOfAPartOfTheJobShowOnlyWhileItLasts) {
    panel.resize(300, 300);
    // The panel must really be on screen: isVisible is false for every child of a hidden window,
    // whatever the row's own state.
    panel.show();
    struct Step {
        const char* name;
        std::function<void(DetailsPanel&)> report;
        // True if the job finishes right after the report, which must hide the row even though the
        // report alone would show it.
        bool ended;
        std::string value; // empty: the row is hidden
    };
    // For the files row it is the total that decides: 0 of 3 MB shows the row, a total of 0 hides
    // it.
    const struct {
        const char* row;
        std::string caption;
        std::vector<Step> steps;
    } rows[] = {
        {"lblSlowAreas",
         "Slow areas:",
         {
             {"NoneYet", [](DetailsPanel& p) { p.SlowAreasPending(0); }, false, ""},
             {"TwoSkipped", [](DetailsPanel& p) { p.SlowAreasPending(2); }, false, "2"},
             {"OneRead", [](DetailsPanel& p) { p.SlowAreasPending(1); }, false, "1"},
             {"AllRead", [](DetailsPanel& p) { p.SlowAreasPending(0); }, false, ""},
             {"StoppedWithOneLeft", [](DetailsPanel& p) { p.SlowAreasPending(1); }, true, ""},
         }},
        {"lblFiles",
         "Files:",
         {
             {"NotReadFirst", [](DetailsPanel&) {}, false, ""},
             {"FilesBegun", [](DetailsPanel& p) { p.FilesProgress(0, 3 * MB); }, false,
              "0 B of 3.00 MB"},
             {"FilesHalfway", [](DetailsPanel& p) { p.FilesProgress(MB + MB / 2, 3 * MB); }, false,
              "1.50 MB of 3.00 MB"},
             {"TheRestBegun", [](DetailsPanel& p) { p.FilesProgress(0, 0); }, false, ""},
             {"StoppedInTheFiles", [](DetailsPanel& p) { p.FilesProgress(MB, 3 * MB); }, true, ""},
         }},
    };
    for (const auto& row : rows) {
        // Both rows use one panel, so the second job starts on a panel whose last job was stopped
        // midway.
        panel.JobStarted(10 * MB);
        const auto* value = panel.findChild<QLabel*>(QLatin1String(row.row));
        // A caption label bears the name of its value label with a C added, as in lblFiles and
        // lblFilesC.
        const auto* caption = panel.findChild<QLabel*>(QLatin1String(row.row) + QLatin1Char('C'));
        ASSERT_NE(value, nullptr);
        ASSERT_NE(caption, nullptr);
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.name);
            step.report(panel);
            if (step.ended)
                panel.JobFinished();
            Shown();
            // Value and caption must come and go together, or a caption would stand there without
            // a value.
            EXPECT_EQ(value->isVisible(), !step.value.empty());
            EXPECT_EQ(caption->isVisible(), !step.value.empty());
            if (!step.value.empty()) {
                EXPECT_EQ(value->text().toStdString(), step.value);
                EXPECT_EQ(caption->text().toStdString(), row.caption);
            }
        }
    }
}

} // namespace
