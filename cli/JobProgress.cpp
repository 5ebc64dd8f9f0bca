#include "cli/JobProgress.h"

#include "cli/CliStringIds.h"
#include "engine/JobHost.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

double JobProgress::CopiedShare() const {
    return fileLength > 0 ? static_cast<double>(copiedBytes) / static_cast<double>(fileLength)
                          : 0.0;
}

std::string ProgressText(const JobProgress& progress) {
    const double passShare = progress.blockCount > 0 ? static_cast<double>(progress.blockNumber) /
                                                           static_cast<double>(progress.blockCount)
                                                     : 0.0;
    const std::chrono::duration<double> elapsed =
        std::chrono::steady_clock::now() - progress.started;
    const double rate =
        elapsed.count() > 0.0 ? static_cast<double>(progress.copiedBytes) / elapsed.count() : 0.0;
    const std::string pass =
        std::to_string(progress.passNumber) + "/" + std::to_string(progress.passTotal);
    std::string text =
        Language().LoadStringParam(CliStringId::ProgressPass, pass,
                                   FormatCount(progress.blockSize) + " B",
                                   FormatPercent(passShare)) +
        ", " +
        Language().LoadStringParam(CliStringId::ProgressCopied,
                                   FormatByteAmount(static_cast<double>(progress.copiedBytes)),
                                   FormatByteAmount(rate), FormatCount(progress.readErrors));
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

std::string FormatByteAmount(double bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024.0)
        return std::to_string(static_cast<std::int64_t>(std::max(bytes, 0.0))) + " B";
    std::size_t unit = 0;
    // Rounded to one decimal, a value must stay below 1024 or take the next unit.
    while (unit + 1 < kUnits.size() && bytes >= 1023.95) {
        bytes /= 1024.0;
        ++unit;
    }
    std::array<char, 32> digits{};
    std::snprintf(digits.data(), digits.size(), "%.1f", bytes);
    std::string text = digits.data();
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, CurrentNumberSeparators().decimal);
    return text + " " + kUnits[unit];
}
