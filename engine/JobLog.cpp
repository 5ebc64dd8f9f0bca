/*
 * Turns the counts of a pass or a job into the host's closing lines; each path through LogOutcome
 * ends in one JobFinished, sent after any line it logs.
 */
#include "engine/JobLog.h"

#include "engine/StringIds.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <string>

void LogPassSummary(JobHost& host, std::int64_t blocks, std::int64_t failed) {
    // A pass without blocks counts as none failed, which also avoids dividing by zero.
    double share = blocks == 0 ? 0.0 : static_cast<double>(failed) / static_cast<double>(blocks);
    // 1 failed of 3 becomes 0.3333, so 0.6667 is shown as read.
    share = std::nearbyint(share * 10000.0) / 10000.0; // four places, ties to even
    host.AddLogLine(StringId::PassSummary, FormatCount(blocks - failed), FormatCount(blocks),
                    FormatPercent(1.0 - share));
}

std::int64_t OutcomeLostBytes(std::int64_t lostBytes, std::int64_t fileLength) {
    return std::min(lostBytes, fileLength);
}

void LogOutcome(JobHost& host, int passesRun, std::int64_t lostBytes, std::int64_t leftUnread,
                std::int64_t fileLength) {
    // Lost bytes take precedence: with both counts above zero, the loss is still logged below.
    if (lostBytes == 0 && leftUnread > 0) {
        host.JobFinished(false);
        return;
    }
    if (lostBytes == 0) {
        host.AddLogLine(StringId::FileDuplicated, std::to_string(passesRun), "", "");
        host.JobFinished(true);
        return;
    }
    const std::int64_t lost = OutcomeLostBytes(lostBytes, fileLength);
    host.AddLogLine(StringId::BytesLost, FormatCount(lost),
                    FormatPercent(static_cast<double>(lost) / static_cast<double>(fileLength)), "");
    host.JobFinished(false);
}
