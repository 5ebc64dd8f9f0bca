#pragma once

#include <string>
#include <vector>

// The whole terminal program: start-up without windows, the command line, the copy job on
// the console, and the exit status (see ExitStatus.h). arguments leave out the program's
// own name. languageDirectory is where the language files and modules lie.
int RunTerminalProgram(const std::vector<std::string>& arguments,
                       const std::string& languageDirectory);
