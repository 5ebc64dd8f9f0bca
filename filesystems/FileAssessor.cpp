#include "filesystems/FileAssessor.h"

#include "filesystems/AttributeLoss.h"
#include "filesystems/ImageVolumes.h"

#include <algorithm>
#include <limits>

namespace {

// Named data streams (NTFS alternate streams) are not the file's content, nor what says
// where the content lies.
bool IsNamedStream(const TSK_FS_ATTR& attribute) {
    return attribute.type == TSK_FS_ATTR_TYPE_NTFS_DATA && attribute.name != nullptr &&
           attribute.name[0] != '\0';
}

} // namespace

FileAssessor::FileAssessor(TSK_FS_INFO& fileSystem, const LostRanges& lost)
    : m_fileSystem(fileSystem), m_lost(lost), m_geometry{fileSystem.offset, fileSystem.block_size},
      m_fileSystemBytes(BytesHeld(fileSystem)), m_locator(MetadataLocator::For(fileSystem, lost)),
      m_chains(FatChains::For(fileSystem, lost)) {}

FileDamage FileAssessor::Assess(TSK_FS_FILE* file, TSK_INUM_T address, bool directory,
                                bool keepRanges) {
    FileDamage damage;
    const FileDamage lostEntry{-1, -1, true, false, {}};
    if ((m_locator && m_locator->EntryLost(address)) || file == nullptr || file->meta == nullptr) {
        return lostEntry;
    }
    damage.size = file->meta->size;
    if (damage.size < 0 || damage.size > m_fileSystemBytes)
        return {damage.size < 0 ? -1 : damage.size, -1, true, true, {}};
    const int count = tsk_fs_file_attr_getsize(file);
    if (count < 0) {
        // The entry reads, but what it says about where the content lies does not.
        tsk_error_reset();
        return {damage.size, -1, true, false, {}};
    }
    const TSK_FS_ATTR* content = directory ? nullptr : tsk_fs_file_attr_get(file);
    tsk_error_reset();
    bool mapLost = false;
    for (int index = 0; index < count; ++index) {
        const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(file, index);
        if (attribute == nullptr || (attribute->flags & TSK_FS_ATTR_NONRES) == 0 ||
            IsNamedStream(*attribute)) {
            continue;
        }
        const std::vector<DataRun> runs = RunsOf(*attribute);
        const AttributeLoss loss = LossOf(*attribute, runs, m_geometry, m_lost);
        if (directory || attribute == content) {
            damage.bytesLost += loss.bytesLost;
            mapLost = mapLost || loss.locationUnknown ||
                      !RunsCoverContent(*attribute, runs, m_geometry) ||
                      (m_chains && m_chains->ChainLost(runs));
        } else {
            // Indirect blocks, extent-tree nodes, attribute lists: the content's map.
            mapLost = mapLost || loss.bytesLost > 0 || loss.locationUnknown;
        }
        if (keepRanges) {
            const auto ranges =
                StoredImageRanges(runs, m_geometry, {0, std::numeric_limits<std::int64_t>::max()});
            damage.ranges.insert(damage.ranges.end(), ranges.begin(), ranges.end());
        }
    }
    if (mapLost) {
        damage.bytesLost = -1;
        damage.metadataLost = true;
    }
    return damage;
}

TskFile FileAssessor::Open(TSK_INUM_T address) {
    if (m_locator && !m_locator->MayLoad(address))
        return nullptr;
    TskFile file(tsk_fs_file_open_meta(&m_fileSystem, nullptr, address));
    tsk_error_reset();
    return file;
}

TskFile FileAssessor::OpenListed(TSK_FS_DIR& folder, std::size_t index) {
    const TSK_FS_NAME* name = tsk_fs_dir_get_name(&folder, index);
    if (name == nullptr || (m_locator && !m_locator->MayLoad(name->meta_addr)))
        return nullptr;
    TskFile file(tsk_fs_dir_get(&folder, index));
    tsk_error_reset();
    return file;
}

TskDirectory FileAssessor::OpenFolder(TSK_INUM_T address) {
    if (m_locator && !m_locator->MayLoad(address))
        return nullptr;
    return ::OpenFolder(m_fileSystem, address);
}

std::vector<ByteRange> FileAssessor::LostInContent(TSK_FS_FILE& file) {
    const TSK_FS_ATTR* content = tsk_fs_file_attr_get(&file);
    tsk_error_reset();
    if (content == nullptr || (content->flags & TSK_FS_ATTR_NONRES) == 0 || file.meta == nullptr)
        return {};
    const std::int64_t size = file.meta->size;
    const ByteRange window = ContentWindowOf(*content);
    std::vector<ByteRange> lost;
    for (const DataRun& run : RunsOf(*content)) {
        if (run.kind != DataRun::Kind::Stored)
            continue;
        const std::int64_t blockSize = m_geometry.blockSize;
        const auto runStart = static_cast<std::int64_t>(run.fileBlock) * blockSize - window.start;
        const std::int64_t imageStart =
            m_geometry.fileSystemOffset + static_cast<std::int64_t>(run.address) * blockSize;
        const auto length = static_cast<std::int64_t>(run.blocks) * blockSize;
        for (const ByteRange& piece : m_lost.PiecesIn(imageStart, length)) {
            const std::int64_t start =
                std::max<std::int64_t>(0, runStart + piece.start - imageStart);
            const std::int64_t end =
                std::min(size, runStart + piece.start - imageStart + piece.length);
            if (start < end)
                lost.push_back({start, end - start});
        }
    }
    std::sort(lost.begin(), lost.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    return lost;
}
