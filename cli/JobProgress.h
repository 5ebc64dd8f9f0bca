#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where a job stands, kept current from the host's notifications.
struct JobProgress {
    std::int64_t fileLength = 0;
    int passNumber = 0;
    int passTotal = 0;
    std::int64_t blockSize = 0;
    std::int64_t blockNumber = 0;       // blocks of the pass processed so far
    std::int64_t blockCount = 0;        // blocks of the pass
    std::int64_t readErrors = 0;        // failed blocks of the pass
    std::int64_t copiedBytes = 0;       // written to the destination in this run
    std::chrono::milliseconds waited{}; // the read under way, when it is worth telling
    std::int64_t outageSeconds = -1;    // how long the source has not answered; -1: it answers
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Share of the source copied, from 0 to 1; 0 for an empty or unknown source.
    double CopiedShare() const;
};

// "Pass 2/4, 8,192 B blocks: 37.50%, 1.2 MiB copied, 3.4 MiB/s, 17 failed" in the current
// language and the user's number symbols; while one read has taken long, ", Waiting for the
// drive: 12 s" after it; while the source does not answer, ", Not answering for 40 s".
std::string ProgressText(const JobProgress& progress);

// A byte amount for people: "512 B", "1.5 KiB", "33.2 MiB", "1.8 TiB".
std::string FormatByteAmount(double bytes);
