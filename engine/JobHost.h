#pragma once

#include "engine/SourceRange.h"

#include <cstdint>
#include <string>
#include <vector>

// What a copy job needs from the window it runs in. The engine holds no texts and
// draws nothing: it names every line and message by string id, with up to three
// parameters that the host puts in place of %1%, %2% and %3%.
//
// Positions are 1-based byte numbers; lengths and counts are 64-bit.
class JobHost {
public:
    virtual ~JobHost() = default;

    // Job level.
    virtual void JobStarted(std::int64_t fileLength, int passTotal) = 0;
    virtual void PassStarting(int passNumber, int passTotal, std::int64_t blockSize) = 0;
    virtual void JobFinished(bool succeeded) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(int stringId) = 0;
    // Once, right after JobStarted, when the job keeps a rescue map: the ranges of the source
    // that earlier jobs copied to the destination, which this one will not read again; in
    // file order and apart, empty for a fresh start.
    virtual void CopiedBefore(const std::vector<SourceRange>& /*copied*/) {}

    // Pass level.
    virtual void PassBegun(std::int64_t blockCount) = 0;
    virtual void BlockFailed(int passNumber, std::int64_t blockNumber, std::int64_t position,
                             std::int64_t length, std::int64_t readErrors) = 0;
    virtual void BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount,
                                std::int64_t position, std::int64_t length,
                                std::int64_t elapsedSeconds) = 0;
    virtual void PassEnded(std::int64_t blockCount) = 0;
    virtual void AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                            const std::string& param3) = 0;
    // An error with an OK button; returns once the user has closed it.
    virtual void ShowError(int stringId) = 0;
    // Runs pending window events; the Cancel button's handler may run from here.
    virtual void PumpEvents() = 0;
    // Closes the window. The host then tells the job with CopyJob::WindowClosed().
    virtual void CloseWindow() = 0;
};
