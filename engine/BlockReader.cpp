#include "engine/BlockReader.h"

#include <algorithm>
#include <cstring>

ReadResult BlockReader::ReadBlock(RandomAccessFile& source, std::int64_t offset,
                                  std::span<std::byte> block) {
    const std::int64_t sectorSize = source.SectorSize();
    const auto length = static_cast<std::int64_t>(block.size());
    if (sectorSize <= 1 || length >= sectorSize)
        return source.ReadAt(offset, block);
    // A block that straddles two sectors takes its bytes from both.
    for (std::int64_t at = offset; at < offset + length;) {
        const std::int64_t start = at / sectorSize * sectorSize;
        const ReadResult result = ReadSector(source, start, sectorSize);
        if (result != ReadResult::Read)
            return result;
        const std::int64_t stop = std::min(offset + length, start + sectorSize);
        std::memcpy(block.data() + (at - offset), m_sector.data() + (at - start),
                    static_cast<std::size_t>(stop - at));
        at = stop;
    }
    return ReadResult::Read;
}

ReadResult BlockReader::ReadSector(RandomAccessFile& source, std::int64_t start,
                                   std::int64_t size) {
    // The sector size may change within a pass (a file that refuses reads of single sectors
    // is read in pages from then on), so the remembered sector must match in size too.
    if (start == m_sectorStart && static_cast<std::int64_t>(m_sector.size()) == size)
        return m_sectorResult;
    m_sector.resize(static_cast<std::size_t>(size));
    m_sectorStart = start;
    // The last sector of a file may be cut short by its end.
    const std::int64_t length = std::min(size, m_fileLength - start);
    m_sectorResult =
        length > 0
            ? source.ReadAt(start, std::span(m_sector).first(static_cast<std::size_t>(length)))
            : ReadResult::Failed;
    return m_sectorResult;
}
