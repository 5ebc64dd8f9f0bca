#pragma once

#include <string>
#include <vector>

// Names of the regular files in directory (hidden ones, starting with a dot, left out)
// that match pattern: "*" any run of characters, "?" one character, letters without regard
// to case. In the order the directory gives them, unsorted; empty when the directory
// cannot be read.
std::vector<std::string> ListMatchingFiles(const std::string& directory,
                                           const std::string& pattern);
