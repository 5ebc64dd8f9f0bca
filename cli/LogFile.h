#pragma once

#include "platform/FileDescriptor.h"

#include <optional>
#include <string>

// The job's log lines in a file of the user's choice, one line each, UTF-8. Every line is
// written as it comes, so the file holds the log up to the moment the program ended.
class LogFile {
public:
    LogFile() = default;

    // Creates path or empties it; false when it cannot be written.
    bool Open(const std::string& path);

    bool IsOpen() const { return m_fd.has_value(); }

    // Appends text and a line end; false from the first line that could not be written.
    bool WriteLine(const std::string& text);

private:
    std::optional<UniqueFd> m_fd;
    bool m_failed = false;
};
