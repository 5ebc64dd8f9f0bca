#pragma once

#include "tests/support/DiskServiceStack.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestUser.h"

#include <string>
#include <vector>

// A drive only root may open, for a normal test user who reaches it through the system's disk
// service: the stack up, the user made, a loop device over a file of pattern, and a folder
// out/ the user owns for the copy. Needs root.
class DriveForTestUser {
public:
    explicit DriveForTestUser(const std::vector<char>& pattern);

    // Why the drive cannot be had here (not root, a package missing…); empty when ready.
    std::string SkipReason() const;
    // Makes the drive known to the disk service and out/ the user's; false when out/ is not.
    bool Prepare() const;

    DiskServiceStack stack;
    TestUser user;
    TempDir dir;
    const std::string backing;
    LoopDevice loop;
    const std::string out;         // reachable by the user, and owned by it
    const std::string destination; // in out/
};
