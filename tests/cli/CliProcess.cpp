/*
 * Runs the command-line program as a child process and collects what it prints. The constructor
 * starts it on a pseudo-terminal or on two pipes; ReadLine and WaitForOutput then read part of the
 * output, and Wait drains the rest and reaps the child. All reading appends to m_output or
 * m_errors, so the full text stays available, while m_lineStart marks how far ReadLine has come. A
 * descriptor of -1 means that stream is closed or was never opened, and m_status is set once the
 * child needs no more waiting for.
 */
#include "tests/cli/CliProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Once this has passed, Wait kills the child, so a hanging program fails its test instead of
// blocking the whole run.
constexpr auto kLongestRun = std::chrono::seconds(120);
constexpr int kPipeBytes = 4096; // the least a pipe holds: the child soon waits for us

// The map holds one entry for each name, so a change replaces the inherited value instead of
// adding a second one. An empty string sets the variable to nothing, while nullopt removes it.
std::vector<std::string> EnvironmentOf(const CliProcess::Environment& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        variables[text.substr(0, equals)] =
            equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into the strings of texts, which must outlive them and stay unchanged. The
// closing null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Appends what fd has to text; false at its end (a pseudo-terminal ends with EIO).
bool ReadInto(int fd, std::string& text, std::size_t most) {
    char buffer[4096];
    for (;;) {
        // Does a single read of at most most bytes, repeated only when a signal interrupts it. It
        // blocks when nothing is there yet, so callers with a time limit poll first.
        const ssize_t got = ::read(fd, buffer, std::min(most, sizeof buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const Environment& environment,
                       Console console) {
    std::vector<std::string> argv = {TELLBROOK_CLI_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = EnvironmentOf(environment);
    // The lists are built before the fork, so that the child has nothing left to allocate between
    // fork and execve.
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envpPointers = Pointers(envp);

    if (console == Console::Terminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 120;
        // The terminal carries input, output and errors over this one descriptor. m_errorsFd stays
        // -1, and error text shows up in Output().
        m_pid = ::forkpty(&m_outputFd, nullptr, nullptr, &size);
        if (m_pid == 0) {
            ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
            ::_exit(127);
        }
        return;
    }
    int output[2];
    int errors[2];
    // Close-on-exec keeps the original pipe ends out of the new program. The copies dup2 makes in
    // the child do not carry the flag and stay open as its standard streams.
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        return;
    ::fcntl(output[0], F_SETPIPE_SZ, kPipeBytes);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setsid();
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errors[1]);
    // The parent has closed its write ends by now; with them open, reading would never reach the
    // end after the child exits.
    m_outputFd = output[0];
    m_errorsFd = errors[0];
}

CliProcess::~CliProcess() {
    // Without a status the child has not been reaped, so its process number still belongs to it.
    // The Wait that follows collects it, leaving no zombie behind.
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, SIGKILL);
    Wait();
}

std::optional<std::string> CliProcess::ReadLine() {
    for (;;) {
        const auto end = m_output.find('\n', m_lineStart);
        if (end != std::string::npos) {
            std::string line = m_output.substr(m_lineStart, end - m_lineStart);
            m_lineStart = end + 1;
            // A terminal turns each line feed into a carriage return and a line feed.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        // One byte at a time: nothing is taken from the pipe beyond the line asked for.
        if (m_outputFd < 0 || !ReadInto(m_outputFd, m_output, 1)) {
            // The output may end without a line end: after "a\nb" the calls give "a", then "b",
            // then nothing.
            if (m_lineStart >= m_output.size())
                return std::nullopt;
            std::string rest = m_output.substr(m_lineStart);
            m_lineStart = m_output.size();
            return rest;
        }
    }
}

bool CliProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The search begins at the first line not yet given out and does not move m_lineStart, so
    // ReadLine still returns the text found here.
    while (m_output.find(text, m_lineStart) == std::string::npos) {
        // Worked out anew on each pass, so a slow trickle of output cannot stretch the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{m_outputFd, POLLIN, 0};
        if (m_outputFd < 0 || left.count() <= 0 ||
            ::poll(&fd, 1, static_cast<int>(left.count())) <= 0 ||
            !ReadInto(m_outputFd, m_output, 4096))
            return false;
    }
    return true;
}

void CliProcess::Type(const std::string& text) {
    // The terminal's descriptor works in both directions. On pipes it is a read end, so the write
    // fails and nothing is typed.
    if (m_outputFd >= 0 && ::write(m_outputFd, text.data(), text.size()) < 0)
        return;
}

void CliProcess::Signal(int signal) {
    // After Wait has reaped the child, its number may belong to another process and must not be
    // signalled.
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, signal);
}

int CliProcess::Wait() {
    // A child can be reaped only once, so later calls, the destructor's among them, get the stored
    // status. Without a child the status is -1.
    if (m_status)
        return *m_status;
    if (m_pid <= 0)
        return *(m_status = -1);
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // Both streams are read in turn, because a child blocked on one full pipe would never close
    // the other. The poll returns after a second at the latest, so the deadline is checked even
    // when the child is silent.
    while (m_outputFd >= 0 || m_errorsFd >= 0) {
        if (std::chrono::steady_clock::now() > deadline)
            ::kill(m_pid, SIGKILL);
        // poll skips negative descriptors, so a stream that is already closed needs no special
        // case.
        pollfd fds[2] = {{m_outputFd, POLLIN, 0}, {m_errorsFd, POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        for (pollfd& fd : fds) {
            // A hang-up also sets revents, and the read that follows first takes what is left and
            // then reports the end.
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            std::string& text = fd.fd == m_outputFd ? m_output : m_errors;
            if (!ReadInto(fd.fd, text, 4096)) {
                ::close(fd.fd);
                (fd.fd == m_outputFd ? m_outputFd : m_errorsFd) = -1;
            }
        }
    }
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention: a child ended by SIGINT, signal 2, gives 130.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *m_status;
}

CliResult RunCli(const std::vector<std::string>& arguments,
                 const CliProcess::Environment& environment) {
    CliProcess process(arguments, environment, CliProcess::Console::Pipes);
    const int status = process.Wait();
    return {status, process.Output(), process.Errors()};
}
