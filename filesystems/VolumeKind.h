#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <tsk/libtsk.h>

// A file system named from the first bytes of its volume, so that The Sleuth Kit opens it as
// that type: asked to find the type itself, it probes every kind it knows and reads megabytes
// across the volume.
struct VolumeKind {
    TSK_FS_TYPE_ENUM type = TSK_FS_TYPE_UNSUPP;
    std::string name; // as a person knows it: "NTFS", "FAT", "ext"; empty when unknown
};

// The bytes needed: the boot sector and the ext superblock behind it.
constexpr std::size_t VolumeKindBytes = 2048;

// start: the volume's first VolumeKindBytes bytes.
VolumeKind RecogniseVolume(std::span<const std::byte> start);
