/*
 * Pairs each library handle with its own close call through unique_ptr, which runs the closer when
 * the owner goes away and skips it for a null handle.
 */
#pragma once

#include <memory>
#include <tsk/libtsk.h>

// Owners of The Sleuth Kit's handles, so that every early return closes what was opened.

struct TskImageCloser {
    void operator()(TSK_IMG_INFO* image) const { tsk_img_close(image); }
};
struct TskVolumeSystemCloser {
    void operator()(TSK_VS_INFO* volumes) const { tsk_vs_close(volumes); }
};
// An open file system still refers to its image, so the image's owner must be declared first and
// thereby destroyed last.
struct TskFileSystemCloser {
    void operator()(TSK_FS_INFO* fileSystem) const { tsk_fs_close(fileSystem); }
};
struct TskDirectoryCloser {
    void operator()(TSK_FS_DIR* directory) const { tsk_fs_dir_close(directory); }
};
struct TskFileCloser {
    void operator()(TSK_FS_FILE* file) const { tsk_fs_file_close(file); }
};

using TskImage = std::unique_ptr<TSK_IMG_INFO, TskImageCloser>;
using TskVolumeSystem = std::unique_ptr<TSK_VS_INFO, TskVolumeSystemCloser>;
using TskFileSystem = std::unique_ptr<TSK_FS_INFO, TskFileSystemCloser>;
using TskDirectory = std::unique_ptr<TSK_FS_DIR, TskDirectoryCloser>;
using TskFile = std::unique_ptr<TSK_FS_FILE, TskFileCloser>;
