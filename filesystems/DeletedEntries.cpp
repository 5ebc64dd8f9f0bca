#include "filesystems/DeletedEntries.h"

#include "filesystems/AttributeLoss.h"
#include "filesystems/DataRuns.h"

#include <algorithm>

namespace {

// Whether any block holding the first size bytes of content is in use; runs that claim more
// are not followed further (their count is the entry's word alone).
bool AnyBlockInUse(TSK_FS_INFO& fileSystem, const TSK_FS_ATTR& content, std::int64_t size) {
    const std::uint64_t blockSize = std::max<std::uint64_t>(fileSystem.block_size, 1);
    std::uint64_t left = (static_cast<std::uint64_t>(size) + blockSize - 1) / blockSize;
    for (const DataRun& run : RunsOf(content)) {
        if (run.kind != DataRun::Kind::Stored)
            continue;
        for (std::uint64_t block = 0; block < run.blocks; ++block, --left) {
            if (left == 0)
                return false;
            const TSK_DADDR_T address = run.address + block;
            if (address > fileSystem.last_block)
                return true; // past the file system: no content of the file
            const TSK_FS_BLOCK_FLAG_ENUM flags = fileSystem.block_getflags(&fileSystem, address);
            tsk_error_reset();
            if ((flags & TSK_FS_BLOCK_FLAG_UNALLOC) == 0)
                return true; // in use again, or not known to be free
        }
    }
    return false;
}

} // namespace

bool IsDeletedName(const TSK_FS_NAME& name, bool inDeletedFolder) {
    return inDeletedFolder || (name.flags & TSK_FS_NAME_FLAG_ALLOC) == 0;
}

bool StillTheDeletedFile(const TSK_FS_INFO& fileSystem, const TSK_FS_FILE& file,
                         const TSK_FS_NAME& name) {
    if (file.meta == nullptr || (file.meta->flags & TSK_FS_META_FLAG_ALLOC) != 0)
        return false;
    if (!TSK_FS_TYPE_ISNTFS(fileSystem.ftype))
        return true;
    return file.meta->seq == name.meta_seq || file.meta->seq == name.meta_seq + 1;
}

bool DeletedContentRecoverable(TSK_FS_INFO& fileSystem, TSK_FS_FILE& file) {
    if (file.meta == nullptr || (file.meta->flags & TSK_FS_META_FLAG_ALLOC) != 0 ||
        file.meta->size < 0)
        return false;
    if (TSK_FS_TYPE_ISEXT(fileSystem.ftype) && file.meta->size == 0)
        return false;
    const TSK_FS_ATTR* content = tsk_fs_file_attr_get(&file);
    tsk_error_reset();
    if (content == nullptr)
        return file.meta->size == 0;
    if ((content->flags & TSK_FS_ATTR_NONRES) == 0)
        return true; // held in the entry itself, which is not in use again
    return !AnyBlockInUse(fileSystem, *content, file.meta->size);
}
