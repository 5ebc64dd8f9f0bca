#pragma once

#include <string>

// Figure 4: what the terminal program costs beyond the engine: the healthy 1 GiB file of
// figure 1 (in the page cache, and dropped from it before each copy, as a drive is) and the
// 512-byte job of figure 2, each copied by tellbrook-cli's own code with its progress line
// on a pseudo-terminal and by a host that does nothing, side by side.
bool BenchTerminalProgram(const std::string& directory, const std::string& fastDirectory,
                          int rounds);
