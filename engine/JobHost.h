#pragma once

#include "engine/FailureReason.h"
#include "engine/JobFigures.h"
#include "engine/Phase.h"
#include "rescuemap/ByteRange.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// An error for the user: a text by string id with its %1%, and, where the system said why,
// its reason on a line of its own under it.
struct JobError {
    int stringId = 0;
    std::string param1 = {};
    FailureReason reason = {};
};

// What an earlier job left: its rescue map fits this job, which may go on from it.
struct ResumeOffer {
    std::int64_t copiedBytes = 0;
    std::int64_t sourceLength = 0;
    std::chrono::system_clock::time_point stoppedAt; // when its map was saved last
};

enum class ResumeChoice {
    Resume,      // read only what the map does not hold as copied
    StartAfresh, // as if there were no map: the question whether to overwrite follows
    Cancel,      // end here, nothing touched
};

// A read that has taken this long is worth showing as a wait for the drive.
constexpr std::chrono::milliseconds ReadWaitWorthShowing{2000};

// What a copy job needs from the window it runs in. The engine holds no texts and
// draws nothing: it names every line and message by string id, with up to three
// parameters that the host puts in place of %1%, %2% and %3%.
//
// Ranges are 0-based (ByteRange); lengths and counts are 64-bit.
class JobHost {
public:
    virtual ~JobHost() = default;

    // Job level.
    virtual void JobStarted(std::int64_t fileLength, int passTotal) = 0;
    virtual void PassStarting(int passNumber, int passTotal, std::int64_t blockSize) = 0;
    virtual void JobFinished(bool succeeded) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(int stringId) = 0;
    // Before anything is touched, when the rescue map of an earlier job fits this one and it
    // did some work. A host that does not ask resumes: a rescue is never discarded unasked.
    virtual ResumeChoice AskResume(const ResumeOffer& /*offer*/) { return ResumeChoice::Resume; }
    // Once, right after JobStarted, when the job keeps a rescue map: the ranges of the source
    // that earlier jobs copied to the destination, which this one will not read again; in
    // file order and apart, empty for a fresh start.
    virtual void CopiedBefore(const std::vector<ByteRange>& /*copied*/) {}
    // A range the job counts as failed without reading it now: what an earlier job could not
    // read (once, right after CopiedBefore), or, when the job skips damaged areas first, what
    // lies between two failed blocks and is left for the last size (between passes). A later
    // pass may still read it.
    virtual void CountsAsFailed(ByteRange /*range*/) {}

    // When the job skips damaged areas first: the slow zones it skipped and has not read yet,
    // each time their number changes.
    virtual void SlowAreasPending(std::int64_t /*count*/) {}

    // When the job reads the files first, while it reads them: the bytes of their ranges
    // copied, of total, after every block; total 0 once that part ends.
    virtual void FilesProgress(std::int64_t /*copied*/, std::int64_t /*total*/) {}

    // About ten times a second while the job reads, at the start and end of every pass, and
    // once more before the job's last line and JobFinished (finished set): what the job has done,
    // as its map holds it, and what it may still take. The one source of the figures a host shows.
    virtual void FiguresChanged(const JobFigures& /*figures*/) {}

    // Pass level.
    // Right after PassStarting: the phase the pass runs (TraitsOf tells what it reads).
    virtual void PhaseStarting(Phase /*phase*/) {}
    virtual void PassBegun(std::int64_t blockCount) = 0;
    virtual void BlockFailed(int passNumber, std::int64_t blockNumber, ByteRange block,
                             std::int64_t readErrors) = 0;
    virtual void BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                                std::int64_t elapsedSeconds) = 0;
    virtual void PassEnded(std::int64_t blockCount) = 0;
    virtual void AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                            const std::string& param3) = 0;
    // A log line whose %2% is the reason, in words of the user's language where the program
    // has them.
    virtual void AddLogLineWithReason(int stringId, const std::string& param1,
                                      const FailureReason& reason) = 0;
    // An error with an OK button; returns once the user has closed it.
    virtual void ShowError(const JobError& error) = 0;
    // Runs pending window events; the Cancel button's handler may run from here.
    virtual void PumpEvents() = 0;
    // Closes the window. The host then tells the job with CopyJob::WindowClosed().
    virtual void CloseWindow() = 0;
    // The administrator's password for a drive was refused (error says so): true when the
    // host keeps its window and log open and lets the user try again with a new job; false,
    // and the job shows the error and closes the window, as after every refusal.
    virtual bool OfferTryAgain(const JobError& /*error*/) { return false; }

    // While one read of the block is under way, about every 20 ms, each time followed by
    // PumpEvents: the read has taken waitedMilliseconds so far, the job elapsedSeconds. Only
    // with a waiting that lets the job's thread go on (CopyJob's ReadWaiting); the Cancel
    // button's handler may then run while the read is under way.
    virtual void WaitingForRead(ByteRange /*block*/, std::int64_t /*waitedMilliseconds*/,
                                std::int64_t /*elapsedSeconds*/) {}
    // Once, when the job was told to stop while a read waits on the source: it stops as soon
    // as that read returns, and not before.
    virtual void StoppingAfterRead() {}

    // The source stopped answering (it went away, or fails even where it read well moments
    // ago) and the job waits for it to come back: about four times a second, each time
    // followed by PumpEvents, with the time waited so far. The Cancel button then gives up
    // without a question.
    virtual void WaitingForSource(std::int64_t /*waitedSeconds*/) {}
    // The wait is over: the job goes on with the source back, or (sourceBack false) ends.
    virtual void OutageEnded(bool /*sourceBack*/) {}
    // A block told as failed was read while the source had stopped answering: it goes back
    // to not tried, and is read again once the source is back. readErrors: the pass's count
    // without it.
    virtual void FailureWithdrawn(ByteRange /*block*/, std::int64_t /*readErrors*/) {}
};
