#include "tests/support/DiskServiceStack.h"

#include "tests/support/DiskServiceLock.h"
#include "tests/support/ShellCommand.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const std::string Script = std::string(TELLBROOK_SOURCE_DIR) + "/tests/support/disk-service.sh";

} // namespace

DiskServiceStack::DiskServiceStack() {
    if (::geteuid() != 0) {
        m_reason = "the disk service can only be started by root";
        return;
    }
    m_lock = ::open(DiskServiceLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        m_reason = "the disk service's lock could not be taken";
        return;
    }
    m_state = "/run/tellbrook-disk-service";
    const CommandResult started = RunCommand("'" + Script + "' start " + m_state);
    m_running = started.status == 0;
    DiskServiceHeldHere() = true;
    if (!m_running)
        m_reason = started.output;
}

DiskServiceStack::~DiskServiceStack() {
    if (!m_state.empty())
        RunCommand("'" + Script + "' stop " + m_state);
    DiskServiceHeldHere() = false;
    if (m_lock >= 0)
        ::close(m_lock);
}

void DiskServiceStack::Settle() {
    RunCommand("udevadm trigger --subsystem-match=block --action=add && udevadm settle");
}
