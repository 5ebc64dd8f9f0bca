#pragma once

#include <string>

// The damaged-media figures. Each damage pattern is served by the faulty FUSE disk, every
// failing read taking a fixed time as on a drive that retries before it gives up, and
// rescued three times: by tellbrook-cli's own code without and with --skip, and by GNU
// ddrescue. Printed for each: the reads, the failing reads, both until the readable data was
// all out, and the bytes lost, next to the targets. Then a healthy file copied with --skip
// and without, in time. The backing files lie in fastDirectory, the copies in directory.
// False when a figure could not be measured or the two tellbrook-cli copies differ.
bool BenchDamagedMedia(const std::string& directory, const std::string& fastDirectory, int rounds);
