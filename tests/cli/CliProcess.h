#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The built tellbrook-cli run as a child, the way a user or a script runs it: in a session
// of its own without a controlling terminal, standard input from /dev/null, and standard
// output and error on pipes of their own, or all three on a pseudo-terminal.
class CliProcess {
public:
    // Environment changes over the test's own; an empty value unsets the variable.
    using Environment = std::map<std::string, std::optional<std::string>>;
    enum class Console { Pipes, Terminal };

    CliProcess(const std::vector<std::string>& arguments, const Environment& environment,
               Console console);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // The next line of standard output (of the terminal, on one), without its line end;
    // nothing at the end. Reads no more than one line ahead of the caller, so that a child
    // writing a lot of output waits for the caller as soon as the pipe is full.
    std::optional<std::string> ReadLine();

    // Reads standard output (everything shown, on a terminal) until it holds text, or timeout
    // has passed; whether it holds text. Unlike ReadLine it sees a line not yet ended, such as
    // a progress line rewritten in place.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    // Types text on the terminal.
    void Type(const std::string& text);

    void Signal(int signal);

    // Reads everything left, waits for the end and gives the exit status (128 + signal
    // number when a signal ended it).
    int Wait();

    // Standard output (everything shown, on a terminal) and standard error so far.
    const std::string& Output() const { return m_output; }
    const std::string& Errors() const { return m_errors; }

private:
    bool ReadSome(bool lineOnly);

    pid_t m_pid = -1;
    int m_outputFd = -1;
    int m_errorsFd = -1;
    std::string m_output;
    std::string m_errors;
    std::size_t m_lineStart = 0;
    std::optional<int> m_status;
};

// Runs the program to its end on pipes.
struct CliResult {
    int status;
    std::string output;
    std::string errors;
};
CliResult RunCli(const std::vector<std::string>& arguments,
                 const CliProcess::Environment& environment);
