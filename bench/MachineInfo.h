#pragma once

#include <string>

// Prints the machine the figures are measured on: processor, cores, memory, kernel, and the
// file system of each directory used.
void PrintMachine(const std::string& directory, const std::string& fastDirectory);
