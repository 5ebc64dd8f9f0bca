#pragma once

#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// A test file: its pattern id (see TestImages.h), its path in the file system, its size.
struct TestFile {
    std::uint32_t id = 0;
    std::string path;
    std::int64_t size = 0;
};

// An image made in a test directory, or why it could not be made (a missing tool).
struct FileSystemImage {
    std::string path;
    std::vector<TestFile> files;
    std::string skipReason;

    const TestFile& File(std::uint32_t id) const;
};

// Each makes a small image (8 MiB) named name in dir holding the test files.
// FAT also holds a file in two pieces (id 4), ext4 a nested tree, NTFS a resident file
// (id 5) whose bytes live in its MFT record.
FileSystemImage MakeFat(const TempDir& dir, const std::string& name = "fat.img");
FileSystemImage MakeExt4(const TempDir& dir, const std::string& name = "ext4.img");
FileSystemImage MakeIso(const TempDir& dir, const std::string& name = "iso.img");
// ISO 9660 and UDF side by side over the same files, as on DVDs.
FileSystemImage MakeUdfBridge(const TempDir& dir, const std::string& name = "bridge.img");
FileSystemImage MakeNtfs(const TempDir& dir, const std::string& name = "ntfs.img");
// exFAT written through a loop device and the FUSE driver: needs root.
FileSystemImage MakeExFat(const TempDir& dir, const std::string& name = "exfat.img");
FileSystemImage MakeUdf(const TempDir& dir, const std::string& name = "udf.img");

// The same images at a size of their own, for free space around the files.
FileSystemImage MakeFat(const TempDir& dir, const std::string& name, int mebibytes);
FileSystemImage MakeExt4(const TempDir& dir, const std::string& name, int mebibytes);
FileSystemImage MakeNtfs(const TempDir& dir, const std::string& name, int mebibytes);
