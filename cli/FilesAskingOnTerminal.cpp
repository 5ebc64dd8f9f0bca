#include "cli/FilesAskingOnTerminal.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* AgentProgram = "/usr/bin/pkttyagent";
// The agent closes its notify descriptor once polkit has taken it on: a moment.
constexpr int RegisterPatience = 5000; // milliseconds

// pkttyagent registered for this process, ended with the object.
class AgentProcess {
public:
    AgentProcess() {
        if (!::isatty(STDIN_FILENO) || ::access(AgentProgram, X_OK) != 0)
            return;
        int notify[2];
        if (::pipe2(notify, O_CLOEXEC) != 0)
            return;
        const std::string process = std::to_string(::getpid());
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only this one descriptor may stay open, or its closing would never be seen.
            const int kept = ::dup(notify[1]);
            const std::string fd = std::to_string(kept);
            ::execl(AgentProgram, AgentProgram, "--process", process.c_str(), "--notify-fd",
                    fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(notify[1]);
        if (m_pid > 0) {
            pollfd registered{notify[0], POLLIN, 0};
            char ignored;
            while (::poll(&registered, 1, RegisterPatience) > 0 &&
                   ::read(notify[0], &ignored, 1) > 0) {
            }
        }
        ::close(notify[0]);
    }
    ~AgentProcess() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

private:
    pid_t m_pid = -1;
};

} // namespace

std::unique_ptr<RandomAccessFile> FilesAskingOnTerminal::OpenWithPermission(const std::string& path,
                                                                            OpenMode mode,
                                                                            DriveGrant& grant) {
    const AgentProcess agent;
    return ForwardingFileSystem::OpenWithPermission(path, mode, grant);
}
