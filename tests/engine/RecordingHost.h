#pragma once

#include "engine/CopyJob.h"
#include "engine/JobHost.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A host without a window: it records what the job tells it, answers questions from a
// script, and closes like a real window (telling the job) when asked to.
class RecordingHost final : public JobHost {
public:
    static std::string ReasonWords(const FailureReason& reason) {
        return reason.stringId != 0 ? std::to_string(reason.stringId) : reason.systemText;
    }

    static std::string PhaseName(Phase phase) {
        switch (phase) {
        case Phase::ReadingStructures:
            return "ReadingStructures";
        case Phase::Dividing:
            return "Dividing";
        case Phase::Splitting:
            return "Splitting";
        case Phase::CopyingAhead:
            return "CopyingAhead";
        case Phase::Sweeping:
            return "Sweeping";
        case Phase::Trimming:
            return "Trimming";
        case Phase::Probing:
            return "Probing";
        case Phase::ReadingSlowAreas:
            return "ReadingSlowAreas";
        case Phase::Scraping:
            return "Scraping";
        case Phase::Retrying:
            break;
        }
        return "Retrying";
    }

    CopyJob* job = nullptr;
    std::deque<bool> answers; // AskYesNo answers in order; Yes when none is left
    ResumeChoice resumeAnswer = ResumeChoice::Resume;
    std::vector<ResumeOffer> resumeOffers; // every AskResume, in order
    std::function<void()> onPump;          // runs inside PumpEvents, like a click on Cancel
    std::function<void()> onAsk;           // runs while a question is shown
    // runs while the job waits for its source to come back, with the seconds waited
    std::function<void(std::int64_t)> onWaitingForSource;

    std::vector<std::string> log;       // "id|p1|p2|p3" per AddLogLine
    std::vector<int> errors;            // ShowError ids
    std::vector<JobError> errorDetails; // ShowError as it came
    std::vector<int> questions;         // AskYesNo ids
    std::vector<std::string> events;    // every call in order, in short form
    int closeWindowCalls = 0;
    bool offersTryAgain = false;   // as a window that keeps its log after a refused password
    std::vector<int> triesOffered; // OfferTryAgain ids
    int blocksProcessed = 0;
    std::vector<std::int64_t> waitingStarts; // per WaitingForRead, the block's start
    int passNumber = 0;                      // of the pass under way
    std::int64_t blockNumber = 0;            // of the block just processed in it
    std::vector<ByteRange> copiedBefore;
    std::vector<std::int64_t> slowAreasPending; // per SlowAreasPending, the count
    std::string phase;                          // of the pass under way
    std::vector<ByteRange> withdrawn;           // per FailureWithdrawn, the block
    std::vector<JobFigures> figures;            // per FiguresChanged, in order

    // The user stops the job after block `block` of pass `pass`: with Cancel, answered Yes,
    // or with the window's close box.
    void StopAfter(int pass, std::int64_t block, bool closeBox = false) {
        onPump = [this, pass, block, closeBox] {
            if (passNumber != pass || blockNumber != block)
                return;
            if (closeBox)
                CloseWindow();
            else
                job->RequestCancel();
        };
    }

    void JobStarted(std::int64_t fileLength, int passTotal) override {
        events.push_back("JobStarted " + std::to_string(fileLength) + " " +
                         std::to_string(passTotal));
    }
    void PassStarting(int pass, int passTotal, std::int64_t size) override {
        passNumber = pass;
        events.push_back("PassStarting " + std::to_string(pass) + "/" + std::to_string(passTotal) +
                         " " + std::to_string(size));
    }
    void JobFinished(bool succeeded) override {
        events.push_back(succeeded ? "JobFinished ok" : "JobFinished failed");
    }
    bool AskYesNo(int stringId) override {
        questions.push_back(stringId);
        if (onAsk)
            onAsk();
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    ResumeChoice AskResume(const ResumeOffer& offer) override {
        resumeOffers.push_back(offer);
        events.push_back("AskResume");
        if (onAsk)
            onAsk();
        return resumeAnswer;
    }
    void CopiedBefore(const std::vector<ByteRange>& copied) override {
        events.push_back("CopiedBefore " + std::to_string(copied.size()));
        copiedBefore = copied;
    }
    void CountsAsFailed(ByteRange range) override {
        events.push_back("CountsAsFailed " + std::to_string(range.start) + " " +
                         std::to_string(range.length));
    }
    void SlowAreasPending(std::int64_t count) override { slowAreasPending.push_back(count); }
    void PhaseStarting(Phase started) override {
        phase = PhaseName(started);
        events.push_back("Phase " + phase);
    }
    void FiguresChanged(const JobFigures& told) override { figures.push_back(told); }
    void PassBegun(std::int64_t blockCount) override {
        events.push_back("PassBegun " + std::to_string(blockCount));
    }
    void BlockFailed(int pass, std::int64_t block, ByteRange range,
                     std::int64_t readErrors) override {
        events.push_back("BlockFailed " + std::to_string(pass) + " " + std::to_string(block) + " " +
                         std::to_string(range.start) + " " + std::to_string(range.length) + " " +
                         std::to_string(readErrors));
    }
    void BlockProcessed(std::int64_t block, std::int64_t, ByteRange, std::int64_t) override {
        ++blocksProcessed;
        blockNumber = block;
    }
    void PassEnded(std::int64_t blockCount) override {
        events.push_back("PassEnded " + std::to_string(blockCount));
    }
    void AddLogLine(int id, const std::string& p1, const std::string& p2,
                    const std::string& p3) override {
        log.push_back(std::to_string(id) + "|" + p1 + "|" + p2 + "|" + p3);
    }
    // The reason as "id|p1|reason", where the reason is its string id or the system's words.
    void AddLogLineWithReason(int id, const std::string& p1, const FailureReason& reason) override {
        log.push_back(std::to_string(id) + "|" + p1 + "|" + ReasonWords(reason));
    }
    void ShowError(const JobError& error) override {
        errors.push_back(error.stringId);
        errorDetails.push_back(error);
    }
    bool OfferTryAgain(const JobError& error) override {
        triesOffered.push_back(error.stringId);
        return offersTryAgain;
    }
    void StoppingAfterRead() override { events.push_back("StoppingAfterRead"); }
    void WaitingForSource(std::int64_t waitedSeconds) override {
        if (events.empty() || events.back() != "WaitingForSource")
            events.push_back("WaitingForSource");
        if (onWaitingForSource)
            onWaitingForSource(waitedSeconds);
    }
    void OutageEnded(bool sourceBack) override {
        events.push_back(sourceBack ? "OutageEnded back" : "OutageEnded");
    }
    void FailureWithdrawn(ByteRange block, std::int64_t) override { withdrawn.push_back(block); }
    void PumpEvents() override {
        if (onPump)
            onPump();
    }
    void WaitingForRead(ByteRange block, std::int64_t, std::int64_t) override {
        waitingStarts.push_back(block.start);
    }
    void CloseWindow() override {
        ++closeWindowCalls;
        events.push_back("CloseWindow");
        if (job)
            job->WindowClosed();
    }
};
