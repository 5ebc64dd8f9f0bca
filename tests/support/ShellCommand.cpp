#include "tests/support/ShellCommand.h"

#include <cstdio>
#include <memory>
#include <sys/wait.h>

CommandResult RunCommand(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, "could not run: " + command};
    CommandResult result{-1, {}};
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe))
        result.output += chunk;
    const int status = ::pclose(pipe);
    result.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
