#pragma once

#include <string>

// Getting the files out of a rescued image: 1 GiB of files copied out of an ext4 image that
// sits in the page cache, by this program's own code and by cp -r from the same image
// mounted read-only (a loop device, so as root), side by side, best of rounds, into
// directory; and the time a file system of 100,000 names takes to show its first folder and
// its whole tree. The images lie in fastDirectory. False when a figure could not be measured
// or a copy differs from its original.
bool BenchFilesOut(const std::string& directory, const std::string& fastDirectory, int rounds);
