#include "filesystems/ExtInodeLocator.h"

#include "filesystems/ImageVolumes.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/VolumeKind.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

bool ReadAt(TSK_FS_INFO& fileSystem, std::int64_t offset, std::span<std::byte> buffer) {
    return tsk_fs_read(&fileSystem, offset, reinterpret_cast<char*>(buffer.data()),
                       buffer.size()) == static_cast<ssize_t>(buffer.size());
}

} // namespace

std::unique_ptr<MetadataLocator> ExtInodeLocator::Open(TSK_FS_INFO& fileSystem,
                                                       const LostRanges& lost) {
    std::array<std::byte, VolumeKindBytes> start{};
    const bool read = ReadAt(fileSystem, 0, start);
    tsk_error_reset();
    const std::optional<ExtSuperblock> superblock = read ? ReadExtSuperblock(start) : std::nullopt;
    // With meta block groups the descriptors are spread over the disk; such layouts are
    // left to the table blocks the walk reports.
    if (!superblock)
        return nullptr;
    return std::unique_ptr<MetadataLocator>(new ExtInodeLocator(fileSystem, *superblock, lost));
}

ExtInodeLocator::ExtInodeLocator(TSK_FS_INFO& fileSystem, const ExtSuperblock& superblock,
                                 const LostRanges& lost)
    : m_fileSystem(fileSystem), m_superblock(superblock), m_lost(lost) {}

std::int64_t ExtInodeLocator::InodeTableOf(std::uint64_t group) {
    if (const auto known = m_inodeTables.find(group); known != m_inodeTables.end()) {
        return known->second;
    }
    const auto descriptorSize = static_cast<std::int64_t>(m_superblock.descriptorSize);
    const std::int64_t descriptor =
        SaturatingSum(SaturatingProduct(m_superblock.DescriptorsBlock(), m_superblock.blockSize),
                      SaturatingProduct(group, descriptorSize));
    std::array<std::byte, 64> bytes{};
    const std::span<std::byte> used(
        bytes.data(), static_cast<std::size_t>(std::min<std::int64_t>(descriptorSize, 64)));
    std::int64_t table = -1;
    if (!m_lost.LostIn(SaturatingSum(m_fileSystem.offset, descriptor), descriptorSize) &&
        ReadAt(m_fileSystem, descriptor, used)) {
        const std::uint64_t block = ReadExtGroupDescriptor(used).inodeTable;
        // A table past any real disk is garbage; the bound keeps the sums below in range.
        if (block < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 4 /
                                               m_superblock.blockSize)) {
            table = static_cast<std::int64_t>(block) * m_superblock.blockSize;
        }
    }
    tsk_error_reset();
    m_inodeTables.emplace(group, table);
    return table;
}

std::int64_t ExtInodeLocator::InodeAt(TSK_INUM_T address) {
    const std::uint64_t group = (address - 1) / m_superblock.inodesPerGroup;
    const std::uint64_t index = (address - 1) % m_superblock.inodesPerGroup;
    const std::int64_t table = InodeTableOf(group);
    if (table < 0)
        return -1;
    return SaturatingSum(
        table, SaturatingProduct(index, static_cast<std::int64_t>(m_superblock.inodeSize)));
}

bool ExtInodeLocator::EntryLost(TSK_INUM_T address) {
    if (address == 0 || address > m_superblock.inodeCount) {
        return false;
    }
    const std::int64_t entry = InodeAt(address);
    if (entry < 0) {
        return true;
    }
    const auto inodeSize = static_cast<std::int64_t>(m_superblock.inodeSize);
    return m_lost.LostIn(SaturatingSum(m_fileSystem.offset, entry), inodeSize) > 0;
}

bool ExtInodeLocator::MayLoad(TSK_INUM_T address) {
    if (address == 0 || address > m_superblock.inodeCount)
        return true;
    const std::int64_t entry = InodeAt(address);
    std::array<std::byte, 128> bytes{};
    if (entry < 0 || !ReadAt(m_fileSystem, entry, bytes)) {
        tsk_error_reset();
        return true;
    }
    const ExtInode inode = ReadExtInode(bytes);
    if (inode.size > static_cast<std::uint64_t>(BytesHeld(m_fileSystem)))
        return false;
    return !inode.IsSymbolicLink() ||
           inode.size <= static_cast<std::uint64_t>(m_superblock.blockSize);
}
