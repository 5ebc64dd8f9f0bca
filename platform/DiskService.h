#pragma once

#include "platform/FileDescriptor.h"

#include <string>

// How asking the system's disk service for a drive ended.
enum class DriveGrant {
    Granted,
    Dismissed,   // the user closed the password dialog: they chose not to go on
    Refused,     // polkit said no: a wrong password, or a rule that forbids it
    NoOneToAsk,  // a password was needed, but no polkit agent runs to ask for it
    Unavailable, // no disk service on the system bus, or it does not know the drive
    Failed,      // the service could not open the drive
};

struct DriveAccess {
    DriveGrant grant = DriveGrant::Unavailable;
    int fd = -1; // owned by the caller when granted
};

// Opens the drive at path (a block device node) through UDisks2 on the system bus, the way
// desktop disk tools read drives their user may not open: polkit first asks for an
// administrator's password in the desktop's own dialog, or through a text agent in a
// terminal. No process of ours runs as root for it.
//
// A read descriptor bypasses the page cache (O_DIRECT), so that one bad sector never fails
// the page around it; a write descriptor is plain. Neither is exclusive: a mounted drive can
// be read. The descriptor is checked to be the device path names now.
//
// Blocks for as long as the user takes over the password: call it where waiting is fine.
DriveAccess OpenThroughDiskService(const std::string& path, bool forWriting);
