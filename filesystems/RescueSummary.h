#pragma once

#include "filesystems/DamagedFilesOfImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a rescue that ran to its end came out, as its last figures have it.
struct RescueOutcome {
    std::string destination;
    std::int64_t lostBytes = 0; // as the job's last line says
    std::int64_t sourceLength = 0;
    std::int64_t leftUnread = 0; // not read on purpose: the job stopped after the files
};

// Whether the files the copy lost bytes of are worth looking for: bytes were lost, and the job
// kept the rescue map that says where.
inline bool WorthCheckingForDamage(const RescueOutcome& outcome, bool mapKept) {
    return outcome.lostBytes > 0 && mapKept;
}

// The words of the front end: texts by string id with %1% to %3% filled in, and the names of
// the byte units (FormatBytes).
struct SummaryWords {
    std::function<std::string(int stringId, const std::string& param1, const std::string& param2,
                              const std::string& param3)>
        text;
    std::vector<std::string> byteUnits;
};

// The outcome in plain sentences, for someone who has never rescued anything: where the copy
// is, then whether everything was copied, or which files lost bytes (the first few by name,
// with how much of how much), or how much was lost when no list names them. damage: the
// damaged-files check of the destination, when one ran.
std::vector<std::string> RescueSummary(const RescueOutcome& outcome,
                                       const DamagedFilesOfImage* damage,
                                       const SummaryWords& words);
