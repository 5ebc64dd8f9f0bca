#pragma once

#include <string>

// Reading the files first, on file systems of 1 GiB made, filled and fragmented here (ext4,
// NTFS, FAT32; mounted through a loop device or ntfs-3g, so as root), each with bad sectors in
// its allocation table, its inode table or master file table, its files and its free space,
// served by the faulty FUSE disk: bytes read and failing reads until every readable byte of
// every file was out, for tellbrook-cli --skip, tellbrook-cli --files-first and GNU ddrescue
// limited to partclone's domain, next to the targets; and a source with no file system, where
// reading the files first must cost nothing. The images lie in fastDirectory, the copies in
// directory. False when a figure could not be measured or a copy differs from --skip's.
bool BenchFilesFirst(const std::string& directory, const std::string& fastDirectory);
