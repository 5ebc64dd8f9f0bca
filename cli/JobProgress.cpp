#include "cli/JobProgress.h"

#include "cli/CliStringIds.h"
#include "engine/JobHost.h"
#include "lang/LanguageWords.h"
#include "lang/TimeLeftWords.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"

#include <vector>

double JobProgress::CopiedShare() const {
    return figures.sourceLength > 0
               ? static_cast<double>(figures.copied) / static_cast<double>(figures.sourceLength)
               : 0.0;
}

std::string ProgressText(const JobProgress& progress) {
    const JobFigures& figures = progress.figures;
    const double passShare = figures.passBlocks > 0 ? static_cast<double>(figures.passBlocksDone) /
                                                          static_cast<double>(figures.passBlocks)
                                                    : 0.0;
    const std::vector<std::string> units = ByteUnitNames(Language());
    const std::string pass =
        std::to_string(progress.passNumber) + "/" + std::to_string(progress.passTotal);
    std::string text =
        Language().LoadStringParam(CliStringId::ProgressPass, pass,
                                   FormatCount(progress.blockSize) + " B",
                                   FormatPercent(passShare)) +
        ", " +
        Language().LoadStringParam(
            CliStringId::ProgressCopied, FormatBytes(static_cast<double>(figures.copied), units),
            FormatBytes(figures.rate.value_or(0.0), units), FormatCount(progress.readErrors));
    if (figures.timeLeft && !figures.finished)
        text += ", " + Language().LoadStringParam(CliStringId::TimeLeft,
                                                  TimeLeftWords(Language())
                                                      .Span(figures.timeLeft->fewestSeconds,
                                                            figures.timeLeft->mostSeconds));
    if (progress.outageSeconds >= 0) {
        text += ", " + Language().LoadStringParam(CliStringId::NotAnswering,
                                                  FormatCount(progress.outageSeconds));
    } else if (progress.waited >= ReadWaitWorthShowing) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(progress.waited);
        text += ", " + Language().LoadStringParam(CliStringId::WaitingForDrive,
                                                  FormatCount(seconds.count()));
    }
    return text;
}
