// The terminal's progress line, from the job's figures as the window shows them: the same
// byte units, the same rate, the time left once the job can tell.
#include "cli/JobProgress.h"
#include "lang/LanguageSources.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ProgressTextTest, SaysThePassTheFiguresAndWhatTheDriveIsDoing) {
    LoadLanguageSources(Language(), "");
    // The expected texts have "8,192 B" and "37.50%" written out, so the separators are fixed
    // before any text is made.
    SetNumberSeparators({",", "."});
    JobProgress pass{.passNumber = 2, .passTotal = 4, .blockSize = 8192, .readErrors = 17};
    const struct {
        const char* name;
        // A range of time left is widened to whole minutes: 130 to 190 seconds reads "about 2–4
        // min", the low end rounded down and the high end up.
        JobFigures figures;
        // Shown in whole seconds, the rest cut off: 12500ms gives "12 s". Zero adds no waiting
        // text.
        std::chrono::milliseconds waited;
        // -1 stands for no outage, and the line then says nothing of one.
        std::int64_t outageSeconds;
        std::string text;
    } cases[] = {
        {"NoRateYet",
         {.sourceLength = 4'000'000, .copied = 1'250'000},
         0ms,
         -1,
         "Pass 2/4, 8,192 B blocks: 37.50%, 1.25 MB copied, 0 B/s, 17 failed"},
        {"WithTimeLeft",
         {.sourceLength = 4'000'000,
          .copied = 1'250'000,
          .rate = 3.4e6,
          .timeLeft = TimeLeft{130, 190}},
         0ms,
         -1,
         "Pass 2/4, 8,192 B blocks: 37.50%, 1.25 MB copied, 3.40 MB/s, 17 failed, about 2–4 min "
         "left"},
        {"WaitingForTheDrive",
         {.sourceLength = 4'000'000, .copied = 1'250'000},
         12500ms,
         -1,
         "Pass 2/4, 8,192 B blocks: 37.50%, 1.25 MB copied, 0 B/s, 17 failed, Waiting for the "
         "drive: 12 s"},
        {"NotAnswering",
         {.sourceLength = 4'000'000, .copied = 1'250'000},
         0ms,
         40,
         "Pass 2/4, 8,192 B blocks: 37.50%, 1.25 MB copied, 0 B/s, 17 failed, Not answering for "
         "40 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pass.figures = c.figures;
        // Set after the assignment above, which replaces all the figures. The percentage comes
        // from these blocks, 3 / 8 = 37.50%, not from the bytes copied, which would give 31.25%.
        pass.figures.passBlocksDone = 3;
        pass.figures.passBlocks = 8;
        pass.waited = c.waited;
        pass.outageSeconds = c.outageSeconds;
        EXPECT_EQ(ProgressText(pass), c.text);
    }
}

} // namespace
