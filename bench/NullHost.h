#pragma once

#include "engine/JobHost.h"

// A host that shows nothing and answers every question with Yes: what the engine costs
// without a window. A benchmark that records something overrides what it records.
class NullHost : public JobHost {
public:
    void JobStarted(std::int64_t, int) override {}
    void PassStarting(int, int, std::int64_t) override {}
    void JobFinished(bool succeeded) override { m_succeeded = succeeded; }
    bool AskYesNo(int) override { return true; }
    void PassBegun(std::int64_t) override {}
    void BlockFailed(int, std::int64_t, ByteRange, std::int64_t) override {}
    void BlockProcessed(std::int64_t, std::int64_t, ByteRange, std::int64_t) override {}
    void PassEnded(std::int64_t) override {}
    void AddLogLine(int, const std::string&, const std::string&, const std::string&) override {}
    void AddLogLineWithReason(int, const std::string&, const FailureReason&) override {}
    void ShowError(const JobError&) override {}
    void PumpEvents() override {}
    void CloseWindow() override {}

    bool Succeeded() const { return m_succeeded; }

private:
    bool m_succeeded = false;
};
