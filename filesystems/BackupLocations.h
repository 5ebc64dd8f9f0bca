#pragma once

#include "filesystems/BackedUpReads.h"
#include "filesystems/VolumeKind.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Where the backups a file system keeps lie: found from fixed places and from the first copy's
// own numbers, never by searching the volume.

// The backups of a volume's boot record, one for each kind that keeps one, to try when its
// first copy cannot be read: NTFS's boot sector in the volume's last sector, FAT32's in its
// sector 6, exFAT's in its sector 12, ext's superblock at the start of its second group (for each
// block size).
std::vector<BackupCopy> BootRecordBackups(std::int64_t volumeOffset, std::int64_t volumeLength);

// The backups a recognised file system keeps of its tables: FAT's second allocation table,
// NTFS's $MFTMirr of $MFT's first four records, ext's group descriptors after the superblock
// of its second group. start: the volume's first VolumeKindBytes bytes.
std::vector<BackupCopy> StructureBackups(const VolumeKind& kind, std::int64_t volumeOffset,
                                         std::span<const std::byte> start);
