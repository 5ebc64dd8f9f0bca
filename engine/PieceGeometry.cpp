#include "engine/PieceGeometry.h"

#include <algorithm>
#include <map>

namespace {

ByteRange Overlap(ByteRange a, ByteRange b) {
    const std::int64_t start = std::max(a.start, b.start);
    return {start, std::min(a.End(), b.End()) - start};
}

} // namespace

PieceGeometry::PieceGeometry(std::vector<std::int32_t> sizes, std::int64_t fileLength)
    : m_sizes(sizes.begin(), sizes.end()), m_fileLength(fileLength) {}

ByteRange PieceGeometry::PieceAt(std::int64_t offset, int level) const {
    ByteRange piece{0, m_fileLength};
    for (int j = 0; j <= level; ++j) {
        const std::int64_t size = SizeAt(j);
        const std::int64_t start = piece.start + (offset - piece.start) / size * size;
        piece = {start, std::min(size, piece.End() - start)};
    }
    return piece;
}

std::int64_t PieceGeometry::PiecesIn(ByteRange range, int level) const {
    if (range.length <= 0)
        return 0;
    return CountIn(range, {0, m_fileLength}, 0, level);
}

std::int64_t PieceGeometry::CountIn(ByteRange range, ByteRange parent, int childLevel,
                                    int level) const {
    const std::int64_t size = SizeAt(childLevel);
    const std::int64_t first = (range.start - parent.start) / size;
    const std::int64_t last = (range.End() - 1 - parent.start) / size;
    if (childLevel == level)
        return last - first + 1;
    auto child = [&](std::int64_t index) {
        const std::int64_t start = parent.start + index * size;
        return ByteRange{start, std::min(size, parent.End() - start)};
    };
    if (first == last)
        return CountIn(range, child(first), childLevel + 1, level);
    // Only a parent's last child can be short, and it is never one of those in between.
    return CountIn(Overlap(range, child(first)), child(first), childLevel + 1, level) +
           CountIn(Overlap(range, child(last)), child(last), childLevel + 1, level) +
           (last - first - 1) * CountInWhole(size, childLevel, level);
}

std::int64_t PieceGeometry::CountInWhole(std::int64_t length, int pieceLevel, int level) const {
    // Cutting pieces of one length gives whole children and at most one short one, so each
    // level adds at most one length to those already seen: the counts per length stay few.
    std::map<std::int64_t, std::int64_t> piecesOfLength = {{length, 1}};
    for (int j = pieceLevel + 1; j <= level; ++j) {
        const std::int64_t size = SizeAt(j);
        std::map<std::int64_t, std::int64_t> children;
        for (const auto& [pieceLength, count] : piecesOfLength) {
            if (pieceLength / size > 0)
                children[size] += pieceLength / size * count;
            if (pieceLength % size > 0)
                children[pieceLength % size] += count;
        }
        piecesOfLength = std::move(children);
    }
    std::int64_t total = 0;
    for (const auto& entry : piecesOfLength)
        total += entry.second;
    return total;
}
