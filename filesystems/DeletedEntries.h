#pragma once

#include <tsk/libtsk.h>

// Names a file system still keeps of deleted files, and whether what such a name points to
// is still the deleted file's content.

// A name listed in a folder that was deleted: the file system marks the name free, or the
// folder holding it was itself deleted.
bool IsDeletedName(const TSK_FS_NAME& name, bool inDeletedFolder);

// Whether an entry loaded by its number for a deleted name is still that file's: not in use,
// and on NTFS, whose records count their uses, used once more at most (by the deletion).
bool StillTheDeletedFile(const TSK_FS_INFO& fileSystem, const TSK_FS_FILE& file,
                         const TSK_FS_NAME& name);

// Whether a deleted file's content can still be read from where its entry says it lies:
// the entry was not given to another file since, no block of its content is in use again,
// and the entry still says how long the file was (ext2/3/4 clear the size and the block map
// of a deleted inode, so there nothing of the content is known). The Sleuth Kit lays out a
// deleted FAT file as contiguous clusters from its first one and its size, as FAT recovery
// does: a fragmented deleted file comes out with other clusters' bytes.
bool DeletedContentRecoverable(TSK_FS_INFO& fileSystem, TSK_FS_FILE& file);
