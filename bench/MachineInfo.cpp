#include "bench/MachineInfo.h"

#include <cstdio>
#include <fstream>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <thread>

namespace {

// The value of the first line of a /proc file that starts with key.
std::string ProcValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) {
            const auto colon = line.find(':');
            const auto start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return "unknown";
}

std::string FileSystemType(const std::string& directory) {
    struct statfs status {};
    if (::statfs(directory.c_str(), &status) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0xEF53:
        return "ext4";
    case 0x01021994:
        return "tmpfs";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(status.f_type));
        return hex;
    }
    }
}

} // namespace

void PrintMachine(const std::string& directory, const std::string& fastDirectory) {
    utsname system{};
    ::uname(&system);
    std::printf("Machine: %s, %u cores, %s memory, Linux %s\n",
                ProcValue("/proc/cpuinfo", "model name").c_str(),
                std::thread::hardware_concurrency(), ProcValue("/proc/meminfo", "MemTotal").c_str(),
                system.release);
    std::printf("Files:   %s (%s), fast files: %s (%s)\n\n", directory.c_str(),
                FileSystemType(directory).c_str(), fastDirectory.c_str(),
                FileSystemType(fastDirectory).c_str());
}
