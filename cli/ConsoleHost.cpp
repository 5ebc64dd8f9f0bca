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

} // namespace

ConsoleHost::ConsoleHost(ConsoleSettings settings)
    : m_settings(std::move(settings)), m_progressLine(ProgressTerminal(m_settings.quiet)) {}

void ConsoleHost::JobStarted(std::int64_t fileLength, int passTotal) {
    m_progress.fileLength = fileLength;
    m_progress.passTotal = passTotal;
    m_progress.started = std::chrono::steady_clock::now();
}

void ConsoleHost::PassStarting(int passNumber, int passTotal, std::int64_t blockSize) {
    m_progress.passNumber = passNumber;
    m_progress.passTotal = passTotal;
    m_progress.blockSize = blockSize;
}

void ConsoleHost::JobFinished(bool succeeded) {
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
        PrintMessage(Language().LoadString(CliStringId::NoTerminalToAsk));
        m_failed = true;
        return false;
    }
    m_progressLine.Clear();
    const TerminalAnswer answer =
        AskOnTerminal(Language().LoadString(stringId), Language().LoadString(kYesCaption),
                      Language().LoadString(kNoCaption));
    m_interrupted = answer == TerminalAnswer::Interrupted;
    return answer == TerminalAnswer::Yes;
}

void ConsoleHost::PassBegun(std::int64_t blockCount) {
    m_progress.blockCount = blockCount;
    m_progress.blockNumber = 0;
    m_progress.readErrors = 0;
    DrawProgress(true);
}

void ConsoleHost::BlockFailed(int, std::int64_t, ByteRange block, std::int64_t readErrors) {
    m_progress.readErrors = readErrors;
    // BlockProcessed adds the block's length for every block, copied or not.
    m_progress.copiedBytes -= block.length;
}

void ConsoleHost::BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                                 std::int64_t) {
    m_progress.blockNumber = blockNumber;
    m_progress.blockCount = blockCount;
    m_progress.copiedBytes += block.length;
}

void ConsoleHost::PassEnded(std::int64_t blockCount) {
    m_progress.blockNumber = blockCount;
    DrawProgress(true);
}

void ConsoleHost::AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                             const std::string& param3) {
    PrintLogLine(Language().LoadStringParam(stringId, param1, param2, param3));
}

void ConsoleHost::ShowError(int stringId) {
    PrintMessage(Language().LoadString(stringId));
    // The desktop asks for the password in its own dialog; a terminal needs an agent of its
    // own, or sudo.
    if (stringId == StringId::DriveNotPermitted || stringId == StringId::DriveNotWritable)
        PrintMessage(Language().LoadString(CliStringId::AdministratorHint));
    m_failed = true;
}

void ConsoleHost::PumpEvents() {
    if (!m_interrupted && InterruptRequested()) {
        m_interrupted = true;
        CloseWindow();
        return;
    }
    DrawProgress(false);
}

void ConsoleHost::CloseWindow() {
    m_progressLine.Clear();
    if (m_job)
        m_job->WindowClosed();
}

int ConsoleHost::Finish() {
    m_progressLine.Clear();
    if (m_interrupted) {
        const std::string copied = Language().LoadStringParam(
            CliStringId::Interrupted, FormatCount(m_progress.copiedBytes),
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

void ConsoleHost::DrawProgress(bool now) {
    if (now ? m_progressLine.Enabled() : m_progressLine.Due())
        m_progressLine.Show(ProgressText(m_progress));
}
