#include "filesystems/VolumeExtents.h"

#include "filesystems/RangeUnion.h"
#include "filesystems/SaturatingMath.h"

namespace {

TSK_WALK_RET_ENUM AddBlock(const TSK_FS_BLOCK* block, void* context) {
    const TSK_FS_INFO& fileSystem = *block->fs_info;
    AppendRange(
        *static_cast<std::vector<ByteRange>*>(context),
        {SaturatingSum(fileSystem.offset, SaturatingProduct(block->addr, fileSystem.block_size)),
         fileSystem.block_size});
    return TSK_WALK_CONT;
}

struct NamedRunsWalk {
    std::vector<ByteRange> ranges;
    KeepFile keep;
};

TSK_WALK_RET_ENUM AddFile(TSK_FS_FILE* file, const char* /*path*/, void* context) {
    auto& walk = *static_cast<NamedRunsWalk*>(context);
    if (file->meta == nullptr || file->name == nullptr ||
        (file->name->flags & TSK_FS_NAME_FLAG_ALLOC) == 0 ||
        (walk.keep != nullptr && !walk.keep(*file)))
        return TSK_WALK_CONT;
    const int attributes = tsk_fs_file_attr_getsize(file);
    for (int index = 0; index < attributes; ++index) {
        if (const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(file, index))
            AppendStoredRuns(*attribute, *file->fs_info, walk.ranges);
    }
    tsk_error_reset();
    return TSK_WALK_CONT;
}

} // namespace

void AppendStoredRuns(const TSK_FS_ATTR& attribute, const TSK_FS_INFO& fileSystem,
                      std::vector<ByteRange>& ranges) {
    if ((attribute.flags & TSK_FS_ATTR_NONRES) == 0)
        return;
    for (const TSK_FS_ATTR_RUN* run = attribute.nrd.run; run != nullptr; run = run->next) {
        if ((run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER)) != 0)
            continue;
        AppendRange(ranges, {SaturatingSum(fileSystem.offset,
                                           SaturatingProduct(run->addr, fileSystem.block_size)),
                             SaturatingProduct(run->len, fileSystem.block_size)});
    }
}

std::vector<ByteRange> AllocatedBlocks(TSK_FS_INFO& fileSystem) {
    std::vector<ByteRange> ranges;
    const auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(
        TSK_FS_BLOCK_WALK_FLAG_ALLOC | TSK_FS_BLOCK_WALK_FLAG_META | TSK_FS_BLOCK_WALK_FLAG_CONT |
        TSK_FS_BLOCK_WALK_FLAG_AONLY);
    tsk_fs_block_walk(&fileSystem, fileSystem.first_block, fileSystem.last_block, flags, AddBlock,
                      &ranges);
    tsk_error_reset();
    return ranges;
}

std::vector<ByteRange> NamedRuns(TSK_FS_INFO& fileSystem, KeepFile keep) {
    NamedRunsWalk walk{{}, keep};
    const auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(
        TSK_FS_DIR_WALK_FLAG_RECURSE | TSK_FS_DIR_WALK_FLAG_ALLOC | TSK_FS_DIR_WALK_FLAG_NOORPHAN);
    tsk_fs_dir_walk(&fileSystem, fileSystem.root_inum, flags, AddFile, &walk);
    tsk_error_reset();
    return walk.ranges;
}

std::vector<ByteRange> VolumeExtents(TSK_FS_INFO& fileSystem) {
    std::vector<ByteRange> ranges = AllocatedBlocks(fileSystem);
    const std::vector<ByteRange> named = NamedRuns(fileSystem);
    ranges.insert(ranges.end(), named.begin(), named.end());
    return ranges;
}
