#pragma once

#include "filesystems/BackedUpReads.h"
#include "filesystems/TskHandles.h"
#include "filesystems/Volume.h"
#include "filesystems/VolumeKind.h"

#include <cstddef>
#include <tsk/libtsk.h>
#include <vector>

// How every reader here opens the file system of a volume, so that files first, the
// damaged-files report and the files of an image always see the same file system.

struct PreparedVolume {
    VolumeKind kind;              // named from its first bytes; empty name when none is known
    std::vector<std::byte> start; // its first VolumeKindBytes bytes, as the library sees them
};

// Reads the volume's first bytes through reads and names its file system; where the first
// copy of the boot record cannot be read, a backup that names one stands in for it. Then the
// backups the file system keeps of its tables stand in, through reads, for what their first
// copies cannot give. image reads through reads.
PreparedVolume PrepareVolume(BackedUpReads& reads, TSK_IMG_INFO& image, const Volume& volume);

// Opens the file system of a prepared volume as the kind it was named. furtherKinds: where
// no kind was named, ISO 9660 and HFS+, whose records lie further in, are tried. Null when
// none opens.
TskFileSystem OpenFileSystem(TSK_IMG_INFO& image, const Volume& volume, const VolumeKind& kind,
                             bool furtherKinds);
