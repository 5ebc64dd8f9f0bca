// The details panel driven directly, on a clock of the test's own: what it says of bytes,
// rate, time left and waits at known moments of a job.
#include "ui/DetailsPanel.h"

#include "tests/ui/WindowProbe.h"
#include "ui/FileGrid.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
constexpr std::int64_t MB = 1000 * 1000;

class DetailsPanelTest : public testing::Test {
protected:
    // Copied, rate, time left, unreadable and the wait, as shown at `at` into the job.
    std::vector<std::string> ShownAt(DetailsPanel::Clock::duration at) {
        panel.Show(start + at);
        return {Caption(panel, "lblCopied"), Caption(panel, "lblRate"),
                Caption(panel, "lblTimeLeft"), Caption(panel, "lblUnreadable"),
                Caption(panel, "lblWaiting")};
    }
    bool ShowsABlockBeingRead() const {
        const auto* grid = panel.findChild<FileGrid*>(QStringLiteral("picGrid"));
        for (std::int64_t cell = 0; cell < grid->CellCount(); ++cell) {
            if (grid->CellState(cell) == MapBuckets::State::BeingRead)
                return true;
        }
        return false;
    }

    DetailsPanel panel{nullptr};
    const DetailsPanel::Clock::time_point start{};
};

TEST_F(DetailsPanelTest, RateAndTimeLeftFollowTheGoodReadsOfThePass) {
    panel.resize(300, 300);
    panel.JobStarted(10 * MB);
    panel.PassStarting(false);
    panel.PassBegun(start);
    EXPECT_EQ(ShownAt(0s),
              (std::vector<std::string>{"0 B of 10.0 MB", "unknown", "unknown", "0 B", ""}));

    // A megabyte a second for four seconds: six megabytes to go at that rate.
    for (int second = 0; second < 4; ++second) {
        panel.BlockProcessed({second * MB, MB});
        ShownAt(std::chrono::seconds(second + 1));
    }
    EXPECT_EQ(ShownAt(4s),
              (std::vector<std::string>{"4.00 MB of 10.0 MB", "1.00 MB/s", "00:00:06", "0 B", ""}));

    // A block fails in the fifth second: the rate of good reads drops to 0.8 MB/s, and the
    // five megabytes left take 6.25 s at it.
    panel.BlockFailed({4 * MB, MB});
    panel.BlockProcessed({4 * MB, MB});
    EXPECT_EQ(ShownAt(5s), (std::vector<std::string>{"4.00 MB of 10.0 MB", "800 kB/s", "00:00:07",
                                                     "1.00 MB", ""}));

    // The next read waits: said from two seconds on, with its block shown as being read.
    panel.WaitingForRead({5 * MB, MB}, 1999);
    EXPECT_EQ(ShownAt(7s).back(), "");
    EXPECT_TRUE(ShowsABlockBeingRead());
    panel.WaitingForRead({5 * MB, MB}, 12500);
    EXPECT_EQ(ShownAt(17500ms).back(), "Waiting for the drive: 12 s");
    EXPECT_EQ(ShownAt(17500ms)[1], "0 B/s");
    EXPECT_EQ(ShownAt(17500ms)[2], "unknown") << "no estimate at no rate";
    panel.BlockProcessed({5 * MB, MB});
    EXPECT_EQ(ShownAt(18s)[4], "");
    EXPECT_FALSE(ShowsABlockBeingRead());

    // A new pass has no rate of its own yet; the end has none at all.
    panel.PassStarting(true);
    panel.PassBegun(start + 18s);
    EXPECT_EQ(ShownAt(18500ms)[1], "unknown");
    panel.JobFinished();
    EXPECT_EQ(ShownAt(19s),
              (std::vector<std::string>{"5.00 MB of 10.0 MB", "-", "-", "1.00 MB", ""}));
    // A screen reader reads each value with its caption.
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("lblCopied"))->accessibleName(),
              "Copied: 5.00 MB of 10.0 MB");
    EXPECT_EQ(panel.findChild<FileGrid*>(QStringLiteral("picGrid"))->accessibleDescription(),
              "5.00 MB copied, 1.00 MB failed");
}

TEST_F(DetailsPanelTest, WhatAnEarlierJobCopiedCountsFromTheStartAndLeavesLessToDo) {
    panel.resize(300, 300);
    panel.JobStarted(10 * MB);
    panel.CopiedBefore({0, 6 * MB});
    panel.PassStarting(false);
    panel.PassBegun(start);
    EXPECT_EQ(ShownAt(0s)[0], "6.00 MB of 10.0 MB");
    for (int second = 0; second < 2; ++second) {
        panel.BlockProcessed({(6 + second) * MB, MB});
        ShownAt(std::chrono::seconds(second + 1));
    }
    EXPECT_EQ(ShownAt(2s),
              (std::vector<std::string>{"8.00 MB of 10.0 MB", "1.00 MB/s", "00:00:02", "0 B", ""}));
    const auto* grid = panel.findChild<FileGrid*>(QStringLiteral("picGrid"));
    EXPECT_EQ(grid->CellState(0), MapBuckets::State::Copied);
    EXPECT_EQ(grid->CellState(grid->CellCount() - 1), MapBuckets::State::NotTried);
}

// The slow zones the job left for later show while any wait, and not once the job ends.
// The rows that belong to one part of a job: shown while it lasts, gone once it is over or
// the job has ended.
TEST_F(DetailsPanelTest, RowsOfAPartOfTheJobShowOnlyWhileItLasts) {
    panel.resize(300, 300);
    panel.show();
    struct Step {
        const char* name;
        std::function<void(DetailsPanel&)> report;
        bool ended;
        std::string value; // empty: the row is hidden
    };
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
        panel.JobStarted(10 * MB);
        const auto* value = panel.findChild<QLabel*>(QLatin1String(row.row));
        const auto* caption = panel.findChild<QLabel*>(QLatin1String(row.row) + QLatin1Char('C'));
        ASSERT_NE(value, nullptr);
        ASSERT_NE(caption, nullptr);
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.name);
            step.report(panel);
            if (step.ended)
                panel.JobFinished();
            ShownAt(1s);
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
