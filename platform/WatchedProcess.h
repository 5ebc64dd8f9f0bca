#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The full path of a program found on PATH (or in /usr/sbin and /sbin, where Debian puts
// some of the tools this program runs); empty when it is not installed.
std::string FindProgram(const std::string& name);

struct WatchedExit {
    bool started = false; // the program could be run at all
    bool stopped = false; // ended because watch asked it to
    int status = -1;      // its exit status; -1 when it ended by a signal
};

// Runs program (a full path) with arguments in folder, its input empty, its environment
// this one's with extra ("NAME=value") set, in a process group of its own (a terminal's
// Ctrl-C is this program's to act on), and no shell between: nothing in an argument is ever
// taken for more than one argument. Its standard output and error go to watch as they
// come, and an empty piece about every 200 ms in between; watch returns false to stop it
// (SIGTERM, then SIGKILL after two seconds). Returns once the program has ended.
WatchedExit RunWatched(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const std::vector<std::string>& extra,
                       const std::function<bool(std::string_view)>& watch);
