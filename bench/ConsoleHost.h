#pragma once

#include "engine/JobHost.h"

#include <cstdio>

// The runner's host: every log line, message and question goes to a stream as its built-in
// English text, and the overwrite question is answered with Yes.
class ConsoleHost final : public JobHost {
public:
    explicit ConsoleHost(std::FILE* out) : m_out(out) {}

    void JobStarted(std::int64_t, int) override {}
    void PassStarting(int, int, std::int64_t) override {}
    void JobFinished(bool succeeded) override {
        m_finished = true;
        m_succeeded = succeeded;
    }
    bool AskYesNo(int stringId) override;
    void PassBegun(std::int64_t) override {}
    void BlockFailed(int, std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void BlockProcessed(std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                        std::int64_t) override {}
    void PassEnded(std::int64_t) override {}
    void AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                    const std::string& param3) override;
    void ShowError(int stringId) override;
    void PumpEvents() override {}
    void CloseWindow() override {}

    // The job ran to its outcome line (not refused, not abandoned).
    bool Finished() const { return m_finished; }
    bool Succeeded() const { return m_succeeded; }

private:
    std::FILE* m_out;
    bool m_finished = false;
    bool m_succeeded = false;
};
