#pragma once

#include <string>

// The time left the job tells its host, against the time it then took. Each damage pattern of
// the damaged-media figures is served by the faulty FUSE disk and rescued with skipping by
// tellbrook-cli's own job code in this process; the estimate told at 10%, 50% and 90% of the
// job's time is set against the time the job still took from there. Targets: within ±30% at
// each of the three, and never more than 3× off (from 5% to 95% of the job, once it tells
// one). The backing files lie in fastDirectory, the copies in directory. False when a figure
// could not be measured.
bool BenchTimeLeft(const std::string& directory, const std::string& fastDirectory);
