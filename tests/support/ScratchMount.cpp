#include "tests/support/ScratchMount.h"

#include "tests/support/ShellCommand.h"

#include <filesystem>

ScratchMount::ScratchMount(const std::string& device, const std::string& directory,
                           const std::string& options) {
    Mount((options.empty() ? "" : "-o '" + options + "' ") + "'" + device + "'", directory);
}

ScratchMount::ScratchMount(const std::string& directory, std::int64_t bytes) {
    Mount("-t tmpfs -o size=" + std::to_string(bytes) + " tmpfs", directory);
}

void ScratchMount::Mount(const std::string& arguments, const std::string& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const CommandResult result = RunCommand("mount " + arguments + " '" + directory + "'");
    if (result.status == 0)
        m_path = directory;
    else
        m_error = "could not mount " + arguments + ": " + result.output;
}

bool ScratchMount::Remount(const std::string& options) {
    return !m_path.empty() &&
           RunCommand("mount -o 'remount," + options + "' '" + m_path + "'").status == 0;
}

ScratchMount::~ScratchMount() {
    if (!m_path.empty())
        RunCommand("umount '" + m_path + "'");
}
