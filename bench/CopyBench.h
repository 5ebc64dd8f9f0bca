#pragma once

#include <string>

// Figure 1: a healthy 1 GiB file in the page cache copied by the engine with the default
// sizes, without and with its rescue map, by a plain 32 KiB loop and by GNU ddrescue, side
// by side.
// Returns false when the figure could not be measured.
bool BenchHealthyCopy(const std::string& directory, int rounds);

// Figure 2: a 64 MiB file copied with a single size of 512 bytes, by the engine and by a
// plain loop that reads the same way; the engine's cost per block beyond the loop's.
// fastDirectory is where direct reads cost least (a RAM-backed file system), so that the
// engine's own cost shows; directory gives the cost of one such read on the disk, for scale.
bool BenchFinestPass(const std::string& directory, const std::string& fastDirectory, int rounds);
