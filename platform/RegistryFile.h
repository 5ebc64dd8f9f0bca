#pragma once

#include "platform/Registry.h"
#include "platform/RegistryTree.h"

#include <functional>
#include <string>

enum class RegistryFileState {
    Missing,    // no file yet: an empty store
    Read,       // every line that parsed is in the tree
    Unreadable, // something is there but cannot be read; it must not be replaced
};

// Reads the store file at path into tree.
RegistryFileState LoadRegistryFile(const std::string& path, RegistryTree& tree);

// One change to the store file, safe against other processes and crashes: under an
// exclusive lock (the file path + ".lock") the file is read afresh, change alters the tree
// (returning false when it changed nothing), and the new text is written to a temporary file
// in the same folder, flushed to disk and renamed over the old one. A crash at any moment
// leaves the old file or the new one. The folder is created (mode 0700) when missing.
RegistryStatus UpdateRegistryFile(const std::string& path,
                                  const std::function<bool(RegistryTree&)>& change);
