#include "tests/support/FaultyDiskMount.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto MountTimeout = std::chrono::seconds(10);
constexpr auto StopTimeout = std::chrono::seconds(5);
constexpr auto PollInterval = std::chrono::milliseconds(10);

pid_t Spawn(std::vector<std::string> arguments, bool searchPath) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = searchPath
                           ? ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                           : ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return failed == 0 ? pid : -1;
}

// Waits up to timeout for the child to end; its exit status, or -1 while it still runs.
int WaitFor(pid_t pid, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR)
            return 255;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(PollInterval);
    }
}

} // namespace

FaultyDiskMount::FaultyDiskMount(const std::string& backingPath, Caching caching,
                                 const std::vector<Range>& badRanges,
                                 const std::vector<SlowRange>& slowRanges,
                                 std::chrono::milliseconds failDelay) {
    const std::string server = TELLBROOK_FAULTY_DISK_SERVER;
    if (server.empty()) {
        m_skipReason = "the FUSE test file system was not built: libfuse3 (libfuse3-dev) is "
                       "missing";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skipReason = "/dev/fuse is missing or not usable here, so no FUSE file system can be "
                       "mounted";
        return;
    }
    std::string pattern = "/tmp/tellbrook-mount-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_skipReason = "no temporary mount point could be made";
        return;
    }
    m_mountPoint = pattern;
    const char* mode = caching == Caching::DirectIo    ? "direct"
                       : caching == Caching::PageCache ? "cache"
                                                       : "cache-only";
    std::vector<std::string> arguments = {server, m_mountPoint, backingPath, mode};
    for (const Range& bad : badRanges)
        arguments.push_back(std::to_string(bad.offset) + ":" + std::to_string(bad.length));
    for (const SlowRange& slow : slowRanges)
        arguments.push_back("slow:" + std::to_string(slow.offset) + ":" +
                            std::to_string(slow.length) + ":" + std::to_string(slow.delay.count()) +
                            ":" + std::to_string(slow.bytesPerSecond));
    if (failDelay.count() > 0)
        arguments.push_back("fail-delay:" + std::to_string(failDelay.count()));
    m_server = Spawn(arguments, false);
    if (m_server < 0) {
        m_skipReason = "the FUSE test file system could not be started: " + server;
        return;
    }
    m_mounted = WaitUntilMounted();
}

FaultyDiskMount::~FaultyDiskMount() {
    Unmount();
    if (!m_mountPoint.empty())
        ::rmdir(m_mountPoint.c_str());
}

bool FaultyDiskMount::WaitUntilMounted() {
    const auto deadline = std::chrono::steady_clock::now() + MountTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat status {};
        if (::stat(DiskPath().c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return true;
        const int exitStatus = WaitFor(m_server, std::chrono::steady_clock::duration::zero());
        if (exitStatus >= 0) {
            m_server = -1;
            m_skipReason = "mounting the FUSE test file system failed (the server ended with "
                           "status " +
                           std::to_string(exitStatus) + "; is FUSE allowed in this container?)";
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    m_skipReason = "the FUSE test file system did not appear within 10 seconds";
    return false;
}

void FaultyDiskMount::Unmount() {
    if (m_server < 0)
        return;
    if (m_mounted) {
        const pid_t unmount = Spawn({"fusermount3", "-u", m_mountPoint}, true);
        if (unmount > 0)
            WaitFor(unmount, StopTimeout);
    }
    // The server ends once it is unmounted; one that does not (or never mounted) is asked
    // to, and unmounts on its way out.
    if (WaitFor(m_server, StopTimeout) < 0) {
        ::kill(m_server, SIGTERM);
        if (WaitFor(m_server, StopTimeout) < 0) {
            ::kill(m_server, SIGKILL);
            WaitFor(m_server, StopTimeout);
        }
    }
    m_server = -1;
    m_mounted = false;
}

FaultyDiskMount::Stats FaultyDiskMount::ReadStats() const {
    Stats stats;
    std::ifstream in(m_mountPoint + "/stats");
    std::string word;
    in >> word >> stats.reads >> word >> stats.failed;
    ServerRead read{};
    std::int64_t microseconds = 0;
    while (in >> read.offset >> read.length >> word >> microseconds) {
        read.ok = word == "ok";
        read.answeredAt = std::chrono::microseconds(microseconds);
        stats.log.push_back(read);
    }
    return stats;
}

bool FaultyDiskMount::Eject(const std::string& how) const {
    const int fd = ::open((m_mountPoint + "/eject").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::write(fd, how.data(), how.size()) == static_cast<ssize_t>(how.size());
    ::close(fd);
    return taken;
}
