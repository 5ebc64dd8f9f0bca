#include "filesystems/FatChains.h"

#include "filesystems/SaturatingMath.h"

#include <array>
#include <optional>

std::unique_ptr<FatChains> FatChains::For(TSK_FS_INFO& fileSystem, const LostRanges& lost) {
    int entryBits = 0;
    if (fileSystem.ftype == TSK_FS_TYPE_FAT12)
        entryBits = 12;
    else if (fileSystem.ftype == TSK_FS_TYPE_FAT16)
        entryBits = 16;
    else if (fileSystem.ftype == TSK_FS_TYPE_FAT32)
        entryBits = 32;
    else
        return nullptr;
    std::array<std::byte, 512> boot{};
    const bool read = tsk_fs_read(&fileSystem, 0, reinterpret_cast<char*>(boot.data()),
                                  boot.size()) == static_cast<ssize_t>(boot.size());
    tsk_error_reset();
    const std::optional<FatBootSector> sector = read ? ReadFatBootSector(boot) : std::nullopt;
    if (!sector || sector->sectorsPerCluster == 0)
        return nullptr;
    const auto bytesPerSector = static_cast<std::uint64_t>(sector->bytesPerSector);
    const std::uint64_t rootSectors =
        (sector->rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const std::uint64_t firstDataSector =
        sector->reservedSectors + sector->tables * sector->tableSectors + rootSectors;
    const std::int64_t tableOffset = SaturatingSum(
        fileSystem.offset, SaturatingProduct(sector->reservedSectors, sector->bytesPerSector));
    return std::unique_ptr<FatChains>(
        new FatChains(*sector, tableOffset, firstDataSector, entryBits, lost));
}

FatChains::FatChains(const FatBootSector& boot, std::int64_t tableOffset,
                     std::uint64_t firstDataSector, int entryBits, const LostRanges& lost)
    : m_boot(boot), m_tableOffset(tableOffset), m_firstDataSector(firstDataSector),
      m_entryBits(entryBits), m_lost(lost) {}

bool FatChains::ChainLost(std::span<const DataRun> runs) const {
    const std::uint64_t perCluster = m_boot.sectorsPerCluster;
    const auto bits = static_cast<std::uint64_t>(m_entryBits);
    // The entries the table has room for: a run beyond them is no chain the table holds.
    const std::uint64_t entries =
        m_boot.tableSectors * static_cast<std::uint64_t>(m_boot.bytesPerSector) * 8 / bits;
    for (const DataRun& run : runs) {
        if (run.kind != DataRun::Kind::Stored || run.blocks == 0 || run.address < m_firstDataSector)
            continue;
        const std::uint64_t into = run.address - m_firstDataSector;
        if (into / perCluster >= entries || run.blocks / perCluster >= entries)
            return true;
        const std::uint64_t first = into / perCluster + 2;
        const std::uint64_t last = (into + run.blocks - 1) / perCluster + 2;
        // Entries of 12 bits share bytes: the bytes holding entries first to last.
        const auto from = static_cast<std::int64_t>(first * bits / 8);
        const auto to = static_cast<std::int64_t>(((last + 1) * bits + 7) / 8);
        if (m_lost.LostIn(SaturatingSum(m_tableOffset, from), to - from) > 0)
            return true;
    }
    return false;
}
