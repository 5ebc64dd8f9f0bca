#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// The first line of a small text file such as the kernel's sysfs attributes; nothing when it
// cannot be read.
inline std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}
