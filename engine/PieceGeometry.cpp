#include "engine/PieceGeometry.h"

#include "engine/BlockTable.h"

#include <algorithm>

PieceGeometry::PieceGeometry(std::vector<std::int32_t> sizes, std::int64_t fileLength)
    : m_sizes(std::move(sizes)), m_fileLength(fileLength) {}

ByteRange PieceGeometry::FirstSizeBlock(std::int64_t offset) const {
    const std::int64_t start = offset - offset % FirstSize();
    return {start, std::min(FirstSize(), m_fileLength - start)};
}

ByteRange PieceGeometry::PieceAt(std::int64_t offset) {
    const std::vector<ByteRange>& pieces = PiecesOfBlock(offset);
    const auto after = std::ranges::upper_bound(pieces, offset, {}, &ByteRange::start);
    return *(after - 1);
}

std::int64_t PieceGeometry::FirstSizeBlocksIn(ByteRange range) const {
    if (range.length <= 0)
        return 0;
    return (range.start + range.length - 1) / FirstSize() - range.start / FirstSize() + 1;
}

std::int64_t PieceGeometry::PiecesIn(ByteRange range) {
    std::int64_t count = 0;
    const std::int64_t end = range.start + range.length;
    for (std::int64_t at = range.start; at < end;) {
        const std::vector<ByteRange>& pieces = PiecesOfBlock(at);
        const auto first = std::ranges::upper_bound(pieces, at, {}, &ByteRange::start) - 1;
        const auto last = std::ranges::lower_bound(pieces, end, {}, &ByteRange::start);
        count += last - first;
        at = pieces.back().start + pieces.back().length;
    }
    return count;
}

// Cut exactly as the plain passes cut a failed block: a table of the one block, split
// down the plan. Sizes that do not divide each other (5000 after 32768) leave short pieces
// at the end of each block, in the same places.
const std::vector<ByteRange>& PieceGeometry::PiecesOfBlock(std::int64_t offset) {
    const ByteRange block = FirstSizeBlock(offset);
    if (block.start == m_block)
        return m_pieces;
    BlockTable table;
    table.DivideRanges({{block.start + 1, block.length}}, m_sizes.front());
    for (std::size_t i = 1; i < m_sizes.size(); ++i)
        table.SplitPendingBlocks(m_sizes[i]);
    m_pieces.clear();
    for (std::int64_t index = 0; index < table.BlockCount(); ++index)
        m_pieces.push_back({table.BlockStart(index) - 1, table.BlockLength(index)});
    m_block = block.start;
    return m_pieces;
}
