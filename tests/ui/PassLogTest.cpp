/*
 * Replays appended lines and picked rows on a fresh list widget for each case, then compares the
 * rows, the current line and the number of selected ones. The cases fix how AppendLogLine treats
 * the selection: it moves on to a new line only if the last line was selected, and otherwise stays
 * with the picked line until the limit drops it.
 */
#include "ui/PassLog.h"

#include <QListWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One step: append a line, or (with an empty text) let the user select a row.
struct Step {
    // Empty text marks a selecting step, so a case cannot append an empty line.
    std::string append;
    int userSelects = -1;
};

struct Case {
    const char* name;
    int maxLineCount;
    std::vector<Step> steps;
    std::vector<std::string> lines;
    std::string selected; // empty: no selection
};

std::vector<std::string> Lines(const QListWidget& log) {
    std::vector<std::string> lines;
    for (int row = 0; row < log.count(); ++row)
        lines.push_back(log.item(row)->text().toStdString());
    return lines;
}

TEST(PassLogTest, SelectionFollowsTheLastLineAndTheLimitDropsTheFirst) {
    // In the case where a picked line keeps its selection, row 1 of a, b, c is picked, which is b.
    // Appending d at limit 3 drops a, so b moves up to row 0 and must still be selected.
    const std::vector<Case> cases = {
        {"follows new lines", 500, {{"a"}, {"b"}, {"c"}}, {"a", "b", "c"}, "c"},
        {"stays on a picked line",
         500,
         {{"a"}, {"b"}, {"", 0}, {"c"}, {"d"}},
         {"a", "b", "c", "d"},
         "a"},
        {"follows again from the last line",
         500,
         {{"a"}, {"b"}, {"", 0}, {"c"}, {"", 2}, {"d"}},
         {"a", "b", "c", "d"},
         "d"},
        {"limit 0 keeps the log empty", 0, {{"a"}, {"b"}}, {}, ""},
        {"limit -5 keeps the log empty", -5, {{"a"}}, {}, ""},
        {"limit 1 keeps the latest line", 1, {{"a"}, {"b"}, {"c"}}, {"c"}, "c"},
        {"limit 3 keeps following", 3, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, {"c", "d", "e"}, "e"},
        {"a picked line keeps its selection when the first goes",
         3,
         {{"a"}, {"b"}, {"c"}, {"", 1}, {"d"}},
         {"b", "c", "d"},
         "b"},
        {"a picked line that goes takes the selection with it",
         3,
         {{"a"}, {"b"}, {"c"}, {"", 0}, {"d"}},
         {"b", "c", "d"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget log;
        for (const Step& step : c.steps) {
            if (step.append.empty())
                log.setCurrentRow(step.userSelects);
            else
                AppendLogLine(log, QString::fromStdString(step.append), c.maxLineCount);
        }
        EXPECT_EQ(Lines(log), c.lines);
        EXPECT_EQ(log.currentItem() ? log.currentItem()->text().toStdString() : "", c.selected);
        // Qt keeps the current item and the selection apart, so both are checked; when the picked
        // line is dropped, neither may pass to a neighbour.
        EXPECT_EQ(log.selectedItems().size(), c.selected.empty() ? 0 : 1);
    }
}

} // namespace
