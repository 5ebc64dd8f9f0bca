#pragma once

#include "cli/JobProgress.h"
#include "cli/ProgressLine.h"
#include "engine/JobHost.h"

#include <chrono>
#include <mutex>
#include <string>

class CopyJob;
class LogFile;

struct ConsoleSettings {
    bool assumeYes = false; // the overwrite question is answered Yes without asking
    bool fresh = false;     // a rescue that could be resumed is started afresh
    bool quiet = false;     // no progress line, no log lines on standard output
    LogFile* log = nullptr; // where the log lines go as well; null: nowhere
    std::string logPath;    // named in the message when the log cannot be written
};

// A copy job's host on a terminal. Log lines go to standard output in the user's language;
// messages, questions and the progress line go to standard error, the progress line only
// when standard error is a terminal. Ctrl-C closes the job as a window close would. A rescue
// that can be resumed is resumed without a question, unless the settings say fresh.
//
// ShowWaiting may be called from another thread while the job's thread waits for a read;
// everything else runs on the job's thread.
class ConsoleHost final : public JobHost {
public:
    explicit ConsoleHost(ConsoleSettings settings);

    // The job this host reports; an interruption closes it through its window-close path.
    void Attach(CopyJob& job) { m_job = &job; }

    void JobStarted(std::int64_t fileLength, int passTotal) override;
    void PassStarting(int passNumber, int passTotal, std::int64_t blockSize) override;
    void JobFinished(bool succeeded) override;
    bool AskYesNo(int stringId) override;
    ResumeChoice AskResume(const ResumeOffer& offer) override;
    void PassBegun(std::int64_t blockCount) override;
    void BlockFailed(int passNumber, std::int64_t blockNumber, ByteRange block,
                     std::int64_t readErrors) override;
    void BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                        std::int64_t elapsedSeconds) override;
    void FiguresChanged(const JobFigures& figures) override;
    void PassEnded(std::int64_t blockCount) override;
    void AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                    const std::string& param3) override;
    void AddLogLineWithReason(int stringId, const std::string& param1,
                              const FailureReason& reason) override;
    void ShowError(const JobError& error) override;
    void PumpEvents() override;
    void CloseWindow() override;
    void WaitingForSource(std::int64_t waitedSeconds) override;
    void OutageEnded(bool sourceBack) override;

    // One read has taken waited so far: the progress line says so, and after Ctrl-C that the
    // job stops once the drive answers.
    void ShowWaiting(std::chrono::milliseconds waited);

    // Once the job has returned: says what was copied when it was interrupted, and gives
    // the program's exit status.
    int Finish();
    // The job's last figures: once it has finished, what it came to.
    const JobFigures& Figures() const { return m_progress.figures; }

private:
    // These expect m_mutex held.
    void PrintLogLine(const std::string& text);
    void PrintMessage(const std::string& text);
    void DrawProgress();

    ConsoleSettings m_settings;
    CopyJob* m_job = nullptr;
    std::mutex m_mutex; // the terminal and m_progress, between the job and ShowWaiting
    ProgressLine m_progressLine;
    JobProgress m_progress;
    std::chrono::steady_clock::time_point m_nextDraw; // of the job's thread only
    bool m_interrupted = false;
    bool m_toldStopping = false;
    bool m_failed = false;
    bool m_logFailed = false;
    bool m_finished = false;
    bool m_succeeded = false;
};
