#pragma once

#include <string>

// A drive that drops out three times during a rescue: 256 MiB with 100 bad sectors on the
// faulty disk, which stops answering for five seconds at a quarter, half and three quarters of
// the copy (every read failing with ENODEV, then EIO, then the file gone), rescued by
// tellbrook-cli's own code and by GNU ddrescue. Printed: the bytes lost against the same
// rescue without outages, how long after each return the reading went on, and the whole job
// against the job without outages. The backing file lies in fastDirectory, the copies in
// directory. False when a figure could not be measured.
bool BenchOutages(int number, const std::string& directory, const std::string& fastDirectory);
