#include "tests/support/LoopDevice.h"

#include "tests/support/DiskServiceLock.h"
#include "tests/support/ShellCommand.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

LoopDevice::LoopDevice(const std::string& file, const Options& options) {
    if (!DiskServiceHeldHere()) {
        m_lock = ::open(DiskServiceLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lock >= 0)
            ::flock(m_lock, LOCK_SH);
    }
    std::string command = "losetup --find --show";
    if (options.readOnly)
        command += " --read-only";
    if (options.sectorSize > 0)
        command += " --sector-size " + std::to_string(options.sectorSize);
    if (options.directIo)
        command += " --direct-io=on";
    if (options.partitions)
        command += " --partscan";
    CommandResult result = RunCommand(command + " '" + file + "'");
    std::string& output = result.output;
    output.erase(output.find_last_not_of('\n') + 1);
    if (result.status != 0 || !output.starts_with("/dev/")) {
        m_error = output;
        return;
    }
    m_path = output;
    // A kernel without the parsers for partition tables leaves them to user space.
    if (options.partitions)
        RunCommand("partx --add '" + m_path + "'");
}

LoopDevice::~LoopDevice() {
    if (!m_path.empty())
        RunCommand("losetup --detach '" + m_path + "'");
    if (m_lock >= 0)
        ::close(m_lock);
}

std::string LoopDevice::Partition(int number) const {
    if (m_path.empty())
        return {};
    // The kernel makes the partitions' nodes on its own, a moment after the device.
    const std::string path = m_path + "p" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    struct stat status {};
    while (::stat(path.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return path;
}

std::string LoopDevice::SkipReason() const {
    return "no loop device could be set up (needs root and /dev/loop-control): " + m_error;
}
