#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

struct ChildResult {
    int exitStatus = -1; // -1 when it could not be started or did not exit normally
    rusage usage{};      // what the child alone used; ru_maxrss is its peak memory in KiB
    std::string output;  // its standard output
};

// Runs a program (searched on PATH) to its end and collects its output and resource use.
ChildResult RunChild(const std::vector<std::string>& arguments);
