#include "tests/support/ScratchMount.h"

#include "tests/support/ShellCommand.h"

#include <filesystem>

ScratchMount::ScratchMount(const std::string& device, const std::string& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const CommandResult result = RunCommand("mount '" + device + "' '" + directory + "'");
    if (result.status == 0)
        m_path = directory;
    else
        m_error = "could not mount " + device + ": " + result.output;
}

ScratchMount::~ScratchMount() {
    if (!m_path.empty())
        RunCommand("umount '" + m_path + "'");
}
