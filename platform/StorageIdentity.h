#pragma once

#include "platform/FileSystem.h"

#include <string>

// What path names, looked up without opening it (links followed).
FileKind KindOfPath(const std::string& path);

// True when writing to destination could change what reading source gives. Each side is
// traced down the kernel's block-device hierarchy to the storage it is made of: a partition
// to its range of the whole disk, a loop device to its backing file or device, a mapped or
// RAID device to the devices under it, and a file to the file system, and so the drive,
// that holds it. A destination conflicts when it is made of the source's own bytes, when it
// would overwrite a drive that holds the source, or when it is a file inside a file system
// stored on the source. Two files in one file system never conflict.
bool WritesOntoSource(const std::string& source, const std::string& destination);
