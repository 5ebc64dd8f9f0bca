#pragma once

#include "engine/JobFigures.h"

#include <chrono>
#include <cstdint>
#include <string>

// Where a job stands, kept current from the host's notifications.
struct JobProgress {
    int passNumber = 0;
    int passTotal = 0;
    std::int64_t blockSize = 0;
    std::int64_t readErrors = 0;        // failed blocks of the pass
    std::chrono::milliseconds waited{}; // the read under way, when it is worth telling
    std::int64_t outageSeconds = -1;    // how long the source has not answered; -1: it answers
    JobFigures figures = {};            // the job's, as it told them last

    // Share of the source copied, from 0 to 1; 0 for an empty or unknown source.
    double CopiedShare() const;
};

// "Pass 2/4, 8,192 B blocks: 37.50%, 1.25 MB copied, 3.40 MB/s, 17 failed, about 2–3 min
// left" in the current language, its byte units and the user's number symbols (the time left
// once the job can tell); while one read has taken long, ", Waiting for the drive: 12 s"
// after it; while the source does not answer, ", Not answering for 40 s".
std::string ProgressText(const JobProgress& progress);
