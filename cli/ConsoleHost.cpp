#include "cli/ConsoleHost.h"

#include "cli/CliStringIds.h"
#include "cli/ExitStatus.h"
#include "cli/InterruptSignal.h"
#include "cli/LogFile.h"
#include "cli/ProgramMessage.h"
#include "cli/TerminalQuestion.h"
#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"
#include "platform/NumberFormat.h"

#include <unistd.h>

namespace {

constexpr int kYesCaption = 6;
constexpr int kNoCaption = 7;

int ProgressTerminal(bool quiet) {
    return !quiet && ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
}

std::string ReasonText(const FailureReason& reason) {
    return reason.stringId != 0 ? Language().LoadString(reason.stringId) : reason.systemText;
}

} // namespace

ConsoleHost::ConsoleHost(ConsoleSettings settings)
    : m_settings(std::move(settings)), m_progressLine(ProgressTerminal(m_settings.quiet)) {}

void ConsoleHost::JobStarted(std::int64_t fileLength, int passTotal) {
    const std::lock_guard lock(m_mutex);
    m_progress.figures = {.sourceLength = fileLength, .notTried = fileLength};
    m_progress.passTotal = passTotal;
}

void ConsoleHost::PassStarting(int passNumber, int passTotal, std::int64_t blockSize) {
    const std::lock_guard lock(m_mutex);
    m_progress.passNumber = passNumber;
    m_progress.passTotal = passTotal;
    m_progress.blockSize = blockSize;
}

void ConsoleHost::JobFinished(bool succeeded) {
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_succeeded = succeeded;
    m_progressLine.Clear();
}

bool ConsoleHost::AskYesNo(int stringId) {
    if (m_settings.assumeYes)
        return true;
    // The job asks only whether to replace the destination: the abandon question belongs to
    // a Cancel button, and a terminal has Ctrl-C instead.
    if (!::isatty(STDIN_FILENO)) {
        const std::lock_guard lock(m_mutex);
        PrintMessage(Language().LoadString(CliStringId::NoTerminalToAsk));
        m_failed = true;
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_progressLine.Clear();
    }
    const TerminalAnswer answer =
        AskOnTerminal(Language().LoadString(stringId), Language().LoadString(kYesCaption),
                      Language().LoadString(kNoCaption));
    m_interrupted = answer == TerminalAnswer::Interrupted;
    return answer == TerminalAnswer::Yes;
}

// A script that runs the same command again after a crash expects the rescue to go on, as
// GNU ddrescue does whenever its map is named; --fresh says otherwise.
ResumeChoice ConsoleHost::AskResume(const ResumeOffer& /*offer*/) {
    return m_settings.fresh ? ResumeChoice::StartAfresh : ResumeChoice::Resume;
}

void ConsoleHost::PassBegun(std::int64_t /*blockCount*/) {
    const std::lock_guard lock(m_mutex);
    m_progress.readErrors = 0;
    DrawProgress();
}

void ConsoleHost::BlockFailed(int, std::int64_t, ByteRange, std::int64_t readErrors) {
    const std::lock_guard lock(m_mutex);
    m_progress.readErrors = readErrors;
}

void ConsoleHost::BlockProcessed(std::int64_t, std::int64_t, ByteRange, std::int64_t) {
    const std::lock_guard lock(m_mutex);
    m_progress.waited = {};
}

void ConsoleHost::FiguresChanged(const JobFigures& figures) {
    const std::lock_guard lock(m_mutex);
    m_progress.figures = figures;
}

void ConsoleHost::PassEnded(std::int64_t /*blockCount*/) {
    const std::lock_guard lock(m_mutex);
    DrawProgress();
}

void ConsoleHost::AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                             const std::string& param3) {
    const std::lock_guard lock(m_mutex);
    PrintLogLine(Language().LoadStringParam(stringId, param1, param2, param3));
}

void ConsoleHost::AddLogLineWithReason(int stringId, const std::string& param1,
                                       const FailureReason& reason) {
    const std::lock_guard lock(m_mutex);
    PrintLogLine(Language().LoadStringParam(stringId, param1, ReasonText(reason)));
}

void ConsoleHost::ShowError(const JobError& error) {
    const std::lock_guard lock(m_mutex);
    PrintMessage(Language().LoadStringParam(error.stringId, error.param1));
    // The system's reason goes on a line of its own under the message.
    if (error.reason.Known())
        PrintMessage(ReasonText(error.reason));
    // The desktop asks for the password in its own dialog; a terminal needs an agent of its
    // own, or sudo.
    if (error.stringId == StringId::DriveNotPermitted ||
        error.stringId == StringId::DriveNotWritable)
        PrintMessage(Language().LoadString(CliStringId::AdministratorHint));
    m_failed = true;
}

void ConsoleHost::PumpEvents() {
    if (!m_interrupted && InterruptRequested()) {
        m_interrupted = true;
        CloseWindow();
        return;
    }
    // After every block: one look at the clock, and the lock only when the line is drawn.
    if (!m_progressLine.Enabled())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextDraw)
        return;
    m_nextDraw = now + ProgressLine::RedrawInterval;
    const std::lock_guard lock(m_mutex);
    DrawProgress();
}

void ConsoleHost::CloseWindow() {
    {
        const std::lock_guard lock(m_mutex);
        m_progressLine.Clear();
    }
    if (m_job)
        m_job->WindowClosed();
}

// Told once as the wait begins; the progress line then counts the time, and Ctrl-C gives up.
void ConsoleHost::WaitingForSource(std::int64_t waitedSeconds) {
    const std::lock_guard lock(m_mutex);
    if (m_progress.outageSeconds < 0)
        PrintMessage(Language().LoadString(StringId::SourceStoppedAnswering));
    m_progress.outageSeconds = waitedSeconds;
    DrawProgress();
}

void ConsoleHost::OutageEnded(bool /*sourceBack*/) {
    const std::lock_guard lock(m_mutex);
    m_progress.outageSeconds = -1;
}

void ConsoleHost::ShowWaiting(std::chrono::milliseconds waited) {
    const std::lock_guard lock(m_mutex);
    m_progress.waited = waited;
    // A drive cannot be stopped in the middle of a read: Ctrl-C takes effect when it answers.
    if ((InterruptRequested() || InterruptPending()) && !m_toldStopping) {
        m_toldStopping = true;
        PrintMessage(Language().LoadString(CliStringId::StoppingAfterRead));
    }
    DrawProgress();
}

int ConsoleHost::Finish() {
    const std::lock_guard lock(m_mutex);
    m_progressLine.Clear();
    if (m_interrupted) {
        const std::string copied = Language().LoadStringParam(
            CliStringId::Interrupted, FormatCount(m_progress.figures.copied),
            FormatPercent(m_progress.CopiedShare()));
        PrintMessage(copied);
        if (m_settings.log)
            m_settings.log->WriteLine(copied);
        return ExitStatus::Interrupted;
    }
    if (m_failed || !m_finished)
        return ExitStatus::Failed;
    return m_succeeded ? ExitStatus::Success : ExitStatus::BytesLost;
}

void ConsoleHost::PrintLogLine(const std::string& text) {
    m_progressLine.Clear();
    if (!m_settings.quiet)
        WriteAll(STDOUT_FILENO, text + "\n");
    if (m_settings.log && !m_settings.log->WriteLine(text) && !m_logFailed) {
        // Said once; the copy goes on, since the data matters more than its log.
        m_logFailed = true;
        m_failed = true;
        PrintMessage(m_settings.logPath + ": " +
                     Language().LoadString(CliStringId::LogCannotBeWritten));
    }
}

void ConsoleHost::PrintMessage(const std::string& text) {
    m_progressLine.Clear();
    PrintProgramMessage(text);
}

void ConsoleHost::DrawProgress() {
    if (m_progressLine.Enabled())
        m_progressLine.Show(ProgressText(m_progress));
}
