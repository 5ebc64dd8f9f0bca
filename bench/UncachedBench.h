#pragma once

#include <string>

// Figure 5: a healthy 1 GiB source that is not in the page cache, as a drive never is: a
// file dropped from the cache before each copy, and (as root) a loop device over it that
// reads the file around the cache, its own buffers flushed before each copy. The terminal
// program with its default plan and order, side by side with dd reading 1 MiB blocks around
// the cache (what the disk can deliver) and GNU ddrescue -d; every copy goes to the fast
// folder, so that the time is the reads'. And the same file in the cache, where what counts
// is the processor time beside ddrescue's, reading through the cache too.
bool BenchUncachedSources(const std::string& directory, const std::string& fastDirectory,
                          int rounds);
