#include "filesystems/ExtInodeLocator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t kSuperblockOffset = 1024;
constexpr std::uint16_t kMagic = 0xEF53;
constexpr std::uint32_t kIncompat64Bit = 0x80;
constexpr std::uint32_t kIncompatMetaGroups = 0x10;

std::uint32_t Little32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t Little16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool ReadAt(TSK_FS_INFO& fileSystem, std::int64_t offset, unsigned char* buffer, std::size_t size) {
    return tsk_fs_read(&fileSystem, offset, reinterpret_cast<char*>(buffer), size) ==
           static_cast<ssize_t>(size);
}

} // namespace

std::unique_ptr<MetadataLocator> ExtInodeLocator::Open(TSK_FS_INFO& fileSystem,
                                                       const LostRanges& lost) {
    std::array<unsigned char, 1024> super{};
    if (!ReadAt(fileSystem, kSuperblockOffset, super.data(), super.size()) ||
        Little16(&super[0x38]) != kMagic) {
        tsk_error_reset();
        return nullptr;
    }
    const std::uint32_t logBlockSize = Little32(&super[0x18]);
    const std::uint32_t revision = Little32(&super[0x4C]);
    const std::uint32_t incompat = Little32(&super[0x60]);
    // With meta block groups the descriptors are spread over the disk; such layouts are
    // left to the table blocks the walk reports.
    if (logBlockSize > 6 || (incompat & kIncompatMetaGroups) != 0) {
        return nullptr;
    }
    Layout layout;
    layout.blockSize = std::int64_t{1024} << logBlockSize;
    layout.inodeSize = revision == 0 ? 128 : Little16(&super[0x58]);
    layout.inodesPerGroup = Little32(&super[0x28]);
    layout.inodeCount = Little32(&super[0x00]);
    layout.descriptorTable = (Little32(&super[0x14]) + std::int64_t{1}) * layout.blockSize;
    layout.descriptorSize = (incompat & kIncompat64Bit) != 0 ? Little16(&super[0xFE]) : 32;
    if (layout.inodeSize < 128 || layout.inodesPerGroup == 0 || layout.descriptorSize < 32) {
        return nullptr;
    }
    return std::unique_ptr<MetadataLocator>(new ExtInodeLocator(fileSystem, layout, lost));
}

ExtInodeLocator::ExtInodeLocator(TSK_FS_INFO& fileSystem, const Layout& layout,
                                 const LostRanges& lost)
    : m_fileSystem(fileSystem), m_layout(layout), m_lost(lost) {}

std::int64_t ExtInodeLocator::InodeTableOf(std::uint64_t group) {
    if (const auto known = m_inodeTables.find(group); known != m_inodeTables.end()) {
        return known->second;
    }
    const std::int64_t descriptor =
        m_layout.descriptorTable + static_cast<std::int64_t>(group) * m_layout.descriptorSize;
    std::array<unsigned char, 64> bytes{};
    const auto used = static_cast<std::size_t>(std::min<std::int64_t>(m_layout.descriptorSize, 64));
    std::int64_t table = -1;
    if (!m_lost.LostIn(m_fileSystem.offset + descriptor, m_layout.descriptorSize) &&
        ReadAt(m_fileSystem, descriptor, bytes.data(), used)) {
        std::uint64_t block = Little32(&bytes[0x08]);
        if (used >= 64) {
            block |= static_cast<std::uint64_t>(Little32(&bytes[0x28])) << 32;
        }
        // A table past any real disk is garbage; the bound keeps the sums below in range.
        if (block < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 4 /
                                               m_layout.blockSize)) {
            table = static_cast<std::int64_t>(block) * m_layout.blockSize;
        }
    }
    tsk_error_reset();
    m_inodeTables.emplace(group, table);
    return table;
}

bool ExtInodeLocator::EntryLost(TSK_INUM_T address) {
    if (address == 0 || address > m_layout.inodeCount) {
        return false;
    }
    const std::uint64_t group = (address - 1) / m_layout.inodesPerGroup;
    const std::uint64_t index = (address - 1) % m_layout.inodesPerGroup;
    const std::int64_t table = InodeTableOf(group);
    if (table < 0) {
        return true;
    }
    const std::int64_t entry = table + static_cast<std::int64_t>(index) * m_layout.inodeSize;
    return m_lost.LostIn(m_fileSystem.offset + entry, m_layout.inodeSize) > 0;
}
