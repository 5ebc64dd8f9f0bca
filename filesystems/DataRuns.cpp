#include "filesystems/DataRuns.h"

#include "filesystems/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The part of one stored run that falls inside the window: where it lies in the
// attribute and where in the image.
struct Piece {
    std::int64_t contentStart;
    std::int64_t imageStart;
    std::int64_t length;
};

bool PieceOf(const DataRun& run, const BlockGeometry& geometry, std::int64_t windowStart,
             std::int64_t windowEnd, Piece& piece) {
    if (run.kind != DataRun::Kind::Stored || run.blocks == 0) {
        return false;
    }
    const std::int64_t runStart = SaturatingProduct(run.fileBlock, geometry.blockSize);
    const std::int64_t runEnd =
        SaturatingSum(runStart, SaturatingProduct(run.blocks, geometry.blockSize));
    const std::int64_t start = std::max(runStart, windowStart);
    const std::int64_t end = std::min(runEnd, windowEnd);
    if (start >= end) {
        return false;
    }
    const std::int64_t runImageStart = SaturatingSum(
        geometry.fileSystemOffset, SaturatingProduct(run.address, geometry.blockSize));
    const std::int64_t length = end - start;
    // A position past every real byte stays past it, with room for the whole piece.
    piece = {start, std::min(SaturatingSum(runImageStart, start - runStart), kMax - length),
             length};
    return true;
}

struct UnitSpan {
    std::int64_t first;
    std::int64_t last;
};

// Bytes of the window inside the units hit, each unit counted once.
std::int64_t BytesOfUnits(std::vector<UnitSpan>& hit, std::int64_t unitBytes,
                          std::int64_t windowStart, std::int64_t windowEnd) {
    std::sort(hit.begin(), hit.end(),
              [](const UnitSpan& a, const UnitSpan& b) { return a.first < b.first; });
    std::int64_t bytes = 0;
    std::int64_t countedUpTo = windowStart;
    for (const UnitSpan& span : hit) {
        const std::int64_t start = std::max(
            SaturatingProduct(static_cast<std::uint64_t>(span.first), unitBytes), countedUpTo);
        const std::int64_t end = std::min(
            SaturatingProduct(static_cast<std::uint64_t>(span.last) + 1, unitBytes), windowEnd);
        if (end > start) {
            bytes += end - start;
            countedUpTo = end;
        }
    }
    return bytes;
}

} // namespace

std::int64_t LostBytesInWindow(std::span<const DataRun> runs, const BlockGeometry& geometry,
                               const LostRanges& lost, ByteRange window, LossUnit unit) {
    if (window.length <= 0 || window.start < 0 || geometry.blockSize <= 0 ||
        geometry.fileSystemOffset < 0 || unit.bytes < 0) {
        return 0;
    }
    const std::int64_t windowEnd = ClippedEnd(window.start, window.length);
    std::int64_t exactBytes = 0;
    std::vector<UnitSpan> unitsHit;
    for (const DataRun& run : runs) {
        Piece piece{};
        if (!PieceOf(run, geometry, window.start, windowEnd, piece)) {
            continue;
        }
        if (unit.bytes == 0) {
            exactBytes = SaturatingSum(exactBytes, lost.LostIn(piece.imageStart, piece.length));
            continue;
        }
        for (const ByteRange& hit : lost.PiecesIn(piece.imageStart, piece.length)) {
            const std::int64_t contentStart = piece.contentStart + (hit.start - piece.imageStart);
            unitsHit.push_back(
                {contentStart / unit.bytes, (contentStart + hit.length - 1) / unit.bytes});
        }
    }
    const std::int64_t bytes =
        unit.bytes == 0 ? exactBytes : BytesOfUnits(unitsHit, unit.bytes, window.start, windowEnd);
    // Overlapping runs (a damaged map) must not count a byte of the window twice over.
    return std::min(bytes, windowEnd - window.start);
}

std::vector<ByteRange> StoredImageRanges(std::span<const DataRun> runs,
                                         const BlockGeometry& geometry, ByteRange window) {
    std::vector<ByteRange> ranges;
    if (window.length <= 0 || window.start < 0 || geometry.blockSize <= 0 ||
        geometry.fileSystemOffset < 0) {
        return ranges;
    }
    const std::int64_t windowEnd = ClippedEnd(window.start, window.length);
    for (const DataRun& run : runs) {
        Piece piece{};
        if (PieceOf(run, geometry, window.start, windowEnd, piece)) {
            ranges.push_back({piece.imageStart, piece.length});
        }
    }
    return ranges;
}
