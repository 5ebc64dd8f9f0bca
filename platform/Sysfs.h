#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/sysmacros.h>
#include <sys/types.h>

// The kernel's directory of a block device, by its device number.
inline std::string SysfsDirectory(dev_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The first line of a small text file such as the kernel's sysfs attributes; nothing when it
// cannot be read.
inline std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}
