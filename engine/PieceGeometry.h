#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <vector>

// Where the blocks of a plan of block sizes lie: level 0 cuts the source into blocks of the
// first size from its start, level 1 cuts each of those from its own start at the second
// size, and so on down the plan. The pieces of the last level are the finest the plan reads;
// which of them hold an unreadable byte decides what is lost, whatever order the reads come
// in. Sizes that do not divide each other (5000 after 32768) leave short pieces at the end of
// each block, in the same places for a fresh job and a resumed one.
//
// Everything is computed from the sizes, in O(levels) a piece and O(levels²) a count: nothing
// is stored per block, however large the source.
class PieceGeometry {
public:
    // sizes: the plan, at least one size, each at least 1.
    PieceGeometry(std::vector<std::int32_t> sizes, std::int64_t fileLength);

    int LastLevel() const { return static_cast<int>(m_sizes.size()) - 1; }
    std::int64_t SizeAt(int level) const { return m_sizes[static_cast<std::size_t>(level)]; }
    std::int64_t FirstSize() const { return m_sizes.front(); }
    std::int64_t LastSize() const { return m_sizes.back(); }

    // The piece of the level that holds offset (0 <= offset < the source's length).
    ByteRange PieceAt(std::int64_t offset, int level) const;
    // How many pieces of the level overlap range (which lies inside the source).
    std::int64_t PiecesIn(ByteRange range, int level) const;

private:
    // Pieces of `level` overlapping range, which lies inside parent, whose children are of
    // level childLevel.
    std::int64_t CountIn(ByteRange range, ByteRange parent, int childLevel, int level) const;
    // Pieces of `level` in a whole piece of length bytes at pieceLevel.
    std::int64_t CountInWhole(std::int64_t length, int pieceLevel, int level) const;

    std::vector<std::int64_t> m_sizes;
    std::int64_t m_fileLength;
};
