#pragma once

#include <string>

// The system's disk service (system bus, udev, polkit, UDisks2) brought up by
// tests/support/disk-service.sh for the life of this object and taken down after.
//
// Test programs run side by side: each holds the lock of DiskServiceLock.h alone for as long
// as it uses the stack, so that none takes it down under another and no loop device of
// another test is read by it meanwhile.
class DiskServiceStack {
public:
    DiskServiceStack();
    ~DiskServiceStack();
    DiskServiceStack(const DiskServiceStack&) = delete;
    DiskServiceStack& operator=(const DiskServiceStack&) = delete;

    bool Running() const { return m_running; }
    // Why the stack could not come up (not root, a package missing…).
    const std::string& SkipReason() const { return m_reason; }

    // Makes udev and UDisks2 see a device attached since the stack came up.
    static void Settle();

private:
    int m_lock = -1;
    std::string m_state;
    bool m_running = false;
    std::string m_reason;
};
