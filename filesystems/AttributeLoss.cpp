#include "filesystems/AttributeLoss.h"

#include <algorithm>
#include <limits>

namespace {

bool HasHoles(const TSK_FS_ATTR& attribute) {
    return attribute.fs_file != nullptr && attribute.fs_file->fs_info != nullptr &&
           TSK_FS_TYPE_ISEXT(attribute.fs_file->fs_info->ftype);
}

} // namespace

std::vector<DataRun> RunsOf(const TSK_FS_ATTR& attribute) {
    std::vector<DataRun> runs;
    if ((attribute.flags & TSK_FS_ATTR_NONRES) == 0) {
        return runs;
    }
    for (const TSK_FS_ATTR_RUN* run = attribute.nrd.run; run != nullptr; run = run->next) {
        DataRun::Kind kind = DataRun::Kind::Stored;
        if ((run->flags & TSK_FS_ATTR_RUN_FLAG_FILLER) != 0) {
            kind = HasHoles(attribute) ? DataRun::Kind::Sparse : DataRun::Kind::Unknown;
        } else if ((run->flags & TSK_FS_ATTR_RUN_FLAG_SPARSE) != 0) {
            kind = DataRun::Kind::Sparse;
        }
        runs.push_back({run->offset, run->addr, run->len, kind});
    }
    return runs;
}

ByteRange ContentWindowOf(const TSK_FS_ATTR& attribute) {
    const std::int64_t written =
        std::clamp<std::int64_t>(attribute.nrd.initsize, 0, attribute.size);
    return {attribute.nrd.skiplen, written};
}

bool RunsCoverContent(const TSK_FS_ATTR& attribute, std::span<const DataRun> runs,
                      const BlockGeometry& geometry) {
    if (HasHoles(attribute) || geometry.blockSize <= 0)
        return true;
    const ByteRange window = ContentWindowOf(attribute);
    std::uint64_t blocks = 0;
    for (const DataRun& run : runs) {
        const bool overflows =
            run.blocks > std::numeric_limits<std::uint64_t>::max() - run.fileBlock;
        blocks = std::max(blocks, overflows ? std::numeric_limits<std::uint64_t>::max()
                                            : run.fileBlock + run.blocks);
    }
    const auto needed = static_cast<std::uint64_t>(ClippedEnd(window.start, window.length));
    const auto blockSize = static_cast<std::uint64_t>(geometry.blockSize);
    return blocks >= (needed + blockSize - 1) / blockSize;
}

namespace {

LossUnit LossUnitOf(const TSK_FS_ATTR& attribute, const BlockGeometry& geometry) {
    if ((attribute.flags & TSK_FS_ATTR_COMP) == 0) {
        return LossUnit::Exact();
    }
    // NTFS compresses in units of compsize clusters; one lost cluster spoils its unit.
    // Where no unit size is known, any lost block spoils the whole content.
    if (attribute.nrd.compsize == 0) {
        return LossUnit::Whole();
    }
    return {static_cast<std::int64_t>(attribute.nrd.compsize) * geometry.blockSize};
}

} // namespace

AttributeLoss LossOf(const TSK_FS_ATTR& attribute, std::span<const DataRun> runs,
                     const BlockGeometry& geometry, const LostRanges& lost) {
    AttributeLoss loss;
    if (runs.empty()) {
        return loss;
    }
    const ByteRange window = ContentWindowOf(attribute);
    loss.bytesLost =
        LostBytesInWindow(runs, geometry, lost, window, LossUnitOf(attribute, geometry));
    loss.locationUnknown = std::any_of(runs.begin(), runs.end(), [](const DataRun& run) {
        return run.kind == DataRun::Kind::Unknown;
    });
    return loss;
}
