#pragma once

#include "engine/JobHost.h"

#include <cstdint>

// The summary line at the end of a pass: read of tried blocks, and the share that read.
void LogPassSummary(JobHost& host, std::int64_t blocks, std::int64_t failed);

// The bytes the job's last line says were lost: never more than the source has.
std::int64_t OutcomeLostBytes(std::int64_t lostBytes, std::int64_t fileLength);

// The job's last line, then JobFinished: "File duplicated" when no byte was lost and none was
// left unread on purpose, else how many bytes were lost (OutcomeLostBytes) and their share of
// the source; a job that left bytes unread has logged so already, and is no whole copy.
void LogOutcome(JobHost& host, int passesRun, std::int64_t lostBytes, std::int64_t leftUnread,
                std::int64_t fileLength);
