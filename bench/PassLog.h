#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pass of a job as the terminal program's log file tells it.
struct PassFailures {
    std::string name; // the kind of a skipping job's pass, or "pass N"
    std::int64_t failedBlocks = 0;
};

// The passes in the log file at path, written with the built-in English texts, in order;
// empty when it cannot be read.
std::vector<PassFailures> FailuresByPass(const std::string& path);
