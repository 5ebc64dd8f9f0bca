#pragma once

#include "platform/FileSystem.h"

#include <string>
#include <vector>

// What tells a source apart from whatever else may appear under its name or another one once
// it has dropped out: a drive that comes back after a reset is often given another node
// (/dev/sdb comes back as /dev/sdc), a loop device is attached again as another /dev/loopN.
struct SourceIdentity {
    FileKind kind = FileKind::Missing;
    std::string path; // where the job opened it
    // A drive's own id as udev knows it (its WWN, else vendor, model and serial), with the
    // partition number for a partition; empty when the drive tells none.
    std::string drive = {};
    std::string backingFile = {}; // a loop device's (with its partition number), else empty

    // True when another device may be taken for this one at all: the drive or the loop device
    // says who it is.
    bool KnownAnywhere() const { return !drive.empty() || !backingFile.empty(); }
    // The same storage, wherever each is found.
    bool SameStorage(const SourceIdentity& other) const {
        return kind == other.kind && drive == other.drive && backingFile == other.backingFile;
    }
};

// The identity of the file or drive at path now.
SourceIdentity IdentifySource(const std::string& path);

// Where the source may be now. The caller still checks each candidate's length and bytes
// before it takes it.
struct SourcePlaces {
    // Its own path (a file's always, a drive's while it names that drive), then, for a drive
    // that says who it is, every other block device of the same identity.
    std::vector<std::string> candidates;
    // Its own path names another drive that says who it is: one never to be opened, since it
    // might ask for a password for a drive the user never chose.
    bool otherAtItsPath = false;
};
SourcePlaces PlacesOfSource(const SourceIdentity& identity);
