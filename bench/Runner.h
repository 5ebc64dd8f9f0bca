#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs one copy job on the console: every log line and message is printed as its built-in
// English text, the overwrite question is answered with Yes, and the time taken goes to
// standard error. 0 when every byte was copied, 1 when some could not be, 2 when the job was
// refused.
int RunJobOnConsole(const std::string& source, const std::string& destination,
                    const std::vector<std::int32_t>& sizes);
