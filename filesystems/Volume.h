#pragma once

#include <cstdint>

// The volumes of an image and what was found in each: the one description every reader of
// file systems here shares, and the reports show.

enum class FileSystemKind {
    None, // nothing recognised
    Fat12,
    Fat16,
    Fat32,
    ExFat,
    Ntfs,
    Ext2,
    Ext3,
    Ext4,
    Iso9660,
    HfsPlus,
    Udf,
    Other, // read, of a kind not named above
};

enum class VolumeState {
    Read,         // its file system was read
    NoFileSystem, // no file system was recognised
    NotSupported, // a file system this program cannot list (a UDF-only disc, for one)
    Skipped,      // not read: no byte of it is lost, so no file in it is damaged
};

// The whole image, or one partition of its partition table.
struct Volume {
    std::int64_t offset = 0; // bytes into the image
    std::int64_t length = 0;
    std::int32_t partition = 0; // its number in the partition table, from 1; 0: the image
    FileSystemKind fileSystem = FileSystemKind::None;
    VolumeState state = VolumeState::NoFileSystem;
    std::int64_t bytesLost = 0; // lost bytes inside the volume
};
