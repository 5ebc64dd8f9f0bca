/*
 * Starts a program directly, hands its merged output to a callback and ends it when the callback
 * asks. RunWatched turns its arguments and the adjusted environment into pointer arrays, spawns
 * the program with a pipe as its output, then alternates between waiting for output and calling
 * watch. The loop ends when the pipe reports end of file, not when a signal has been sent, and the
 * exit status is collected after that. FindProgram stands apart and yields the full path that
 * RunWatched expects.
 */
#include "platform/WatchedProcess.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Symbolic links are followed, so a link to a program counts. The regular file test is needed
// because access with X_OK also succeeds on a folder that may be entered.
bool Executable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// This process's environment, each of extra replacing a variable of its name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    // With extra {"LC_ALL=C"}, an inherited "LC_ALL=de_DE" is dropped and "HOME=/root" is kept
    // after the added entries.
    std::vector<std::string> environment(extra);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& added : extra)
            replaced = replaced || std::string_view(added).substr(0, added.find('=')) == name;
        if (!replaced)
            environment.emplace_back(entry);
    }
    return environment;
}

// The pointers lead into the strings' own storage, so strings must outlive them and stay unchanged
// until the spawn is over. The closing null is how the spawn call finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    folders += ":/usr/sbin:/sbin";
    // For "/bin:/usr/sbin:/sbin" (20 characters) the pieces start at 0, 5 and 15; the last one
    // ends at 20, which makes start 21 and ends the loop.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        // Empty and relative entries are passed over: they depend on the current folder, and the
        // result has to be a full path.
        if (!folder.empty() && folder.front() == '/' && Executable(folder + "/" + name))
            return folder + "/" + name;
        start = end + 1;
    }
    return {};
}

WatchedExit RunWatched(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const std::vector<std::string>& extra,
                       const std::function<bool(std::string_view)>& watch) {
    WatchedExit exit;
    int pipeEnds[2];
    // Close-on-exec keeps both original ends out of the program; the copies made by dup2 for its
    // output and error do not carry the flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return exit;
    const UniqueFd reading(pipeEnds[0]);
    const int writing = pipeEnds[1];
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, writing, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, writing, STDERR_FILENO);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = EnvironmentWith(extra);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    // A group of its own: a terminal's Ctrl-C reaches this program alone, which stops the
    // other one through watch, as it would stop it from a window.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                     argvPointers.data(), environmentPointers.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(writing); // the program's copy alone keeps the pipe open
    if (failed != 0)
        return exit;
    exit.started = true;

    using Clock = std::chrono::steady_clock;
    // Holds a time only while a SIGKILL may still be due, so that signal is sent at most once.
    std::optional<Clock::time_point> termSent;
    char buffer[4096];
    for (bool open = true; open;) {
        pollfd waiting{reading.Get(), POLLIN, 0};
        // A timeout or an interrupted wait leaves piece empty, and the round still goes on to
        // watch and to the SIGKILL check.
        const int ready = ::poll(&waiting, 1, 200);
        std::string_view piece;
        if (ready > 0) {
            const ssize_t got = ::read(reading.Get(), buffer, sizeof buffer);
            if (got > 0)
                piece = std::string_view(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        }
        // Once watch has returned false it is not called again, but reading goes on, so that a
        // program writing its last output is not blocked by a full pipe.
        if (!exit.stopped && !watch(piece)) {
            exit.stopped = true;
            ::kill(pid, SIGTERM);
            termSent = Clock::now();
        }
        // The child has not been waited for yet, so pid cannot have passed to another process.
        if (termSent && Clock::now() - *termSent > std::chrono::seconds(2)) {
            ::kill(pid, SIGKILL);
            termSent.reset();
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that catches SIGTERM and exits with 3 gives status 3 with stopped set; one that
    // dies of the signal gives -1.
    exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit;
}
