#pragma once

#include "engine/RescueMap.h"

#include <cstdint>
#include <vector>

// Where the blocks of a plan of block sizes lie, as its passes cut them: the first size's
// blocks from the start of the source, each cut at the second size from its own start, each
// of those at the third, and so on. The pieces of the last size are the finest the plan
// reads; which of them hold an unreadable byte decides what is lost, whatever order the
// reads come in. Offsets are 0-based, as in the rescue map.
class PieceGeometry {
public:
    // sizes: the plan, at least one size, each at least 1.
    PieceGeometry(std::vector<std::int32_t> sizes, std::int64_t fileLength);

    std::int64_t FirstSize() const { return m_sizes.front(); }
    std::int64_t LastSize() const { return m_sizes.back(); }

    // The block of the first size that holds offset.
    ByteRange FirstSizeBlock(std::int64_t offset) const;
    // The piece of the last size that holds offset.
    ByteRange PieceAt(std::int64_t offset);
    // How many blocks of the first size, and how many pieces of the last, overlap range.
    std::int64_t FirstSizeBlocksIn(ByteRange range) const;
    std::int64_t PiecesIn(ByteRange range);

private:
    // The pieces of the first-size block that holds offset, remembered for the next call.
    const std::vector<ByteRange>& PiecesOfBlock(std::int64_t offset);

    std::vector<std::int32_t> m_sizes;
    std::int64_t m_fileLength;
    std::int64_t m_block = -1; // start of the block whose pieces m_pieces holds
    std::vector<ByteRange> m_pieces;
};
