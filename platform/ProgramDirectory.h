#pragma once

#include <string>

// The directory that holds the running program, found through /proc/self/exe so that a
// link to the program (bin/tellbrook) still leads to its real home. Never the current
// directory; empty when it cannot be found.
std::string ProgramDirectory();
