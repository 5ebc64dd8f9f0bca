#pragma once

#include <string>

struct CommandResult {
    int status;         // the exit status; -1 when the command could not be run
    std::string output; // standard output and standard error together
};

// Runs a command line through the shell. Tests pass only paths they made themselves.
CommandResult RunCommand(const std::string& command);
