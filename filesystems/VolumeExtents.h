#pragma once

#include "rescuemap/ByteRange.h"

#include <tsk/libtsk.h>
#include <vector>

// Where the data of an opened file system lies in the image, as ranges in disk order (not
// yet joined): the blocks its allocation tables mark in use, and every allocated file's and
// folder's stored runs, found by walking all names from the root (files whose blocks the
// tables miss are common on NTFS). Neither walk reads the blocks' contents; no orphan files
// are searched for.
std::vector<ByteRange> VolumeExtents(TSK_FS_INFO& fileSystem);

// The blocks the allocation tables mark in use, by address only.
std::vector<ByteRange> AllocatedBlocks(TSK_FS_INFO& fileSystem);

// The stored runs of every attribute of every allocated name under the root, folders
// included, that keep accepts (all when keep is null).
using KeepFile = bool (*)(const TSK_FS_FILE& file);
std::vector<ByteRange> NamedRuns(TSK_FS_INFO& fileSystem, KeepFile keep = nullptr);

// The stored runs of an attribute held outside its metadata entry, as image ranges; sparse
// runs and runs the file system lost track of are left out.
void AppendStoredRuns(const TSK_FS_ATTR& attribute, const TSK_FS_INFO& fileSystem,
                      std::vector<ByteRange>& ranges);
