#pragma once

#include <cstdint>
#include <string>

// Figure 3: the peak memory of a process that opens a 1 TiB sparse source and divides it
// into blocks of 32 KiB and of 512 bytes, each measured in a child process of its own.
bool BenchHugeSource(const std::string& directory, const std::string& self);

// The child's side: opens path as a source and divides it at blockSize (0: only opens it),
// then walks the first blocks in order, marking each done as a pass in which every block
// reads would, and prints the cost per block in nanoseconds.
int DivideInChild(const std::string& path, std::int64_t blockSize);
