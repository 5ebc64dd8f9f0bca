#pragma once

#include "engine/SourceRange.h"

#include <cstdint>
#include <vector>

// The ranges of the source that are still to be copied, cut into blocks of the
// current pass's size. Blocks are addressed by index 0 .. BlockCount() - 1.
//
// Invariants:
//   - blocks are in ascending order of BlockStart and never overlap;
//   - every block lies inside the source: 1 <= BlockStart, BlockStart + length - 1 <= file length;
//   - right after a division, 1 <= BlockLength <= BlockSize for every block;
//   - during a pass a block's length is its length from the division or 0 (done), nothing else;
//   - right after DivideFile the blocks cover the whole file; right after DivideRanges exactly
//     the ranges it was given; right after SplitPendingBlocks exactly the ranges that were
//     pending before it.
//
// Positions are 1-based byte numbers (the byte at file offset 0 has position 1).
//
// Storage grows with the number of pending ranges and failed blocks, not with the size of
// the source: each pending range is kept once and its blocks are computed, and done blocks
// are kept as runs of indexes, so a pass in which every block reads needs one run in all.
class BlockTable {
public:
    // Replaces the table by the division of a whole file into blocks of blockSize bytes.
    void DivideFile(std::int64_t fileLength, std::int64_t blockSize);

    // Replaces the table by the given ranges of the file, each cut on its own into blocks of
    // blockSize bytes from its start: a first pass over only what an earlier job left. The
    // ranges come in file order; one that is empty, starts before byte 1 or overlaps the
    // range before it is left out.
    void DivideRanges(const std::vector<SourceRange>& ranges, std::int64_t blockSize);

    // Replaces the table by its pending blocks, each cut on its own into blocks of blockSize
    // bytes (pieces never span two old blocks), and makes blockSize the table's size.
    void SplitPendingBlocks(std::int64_t blockSize);

    std::int64_t BlockCount() const { return m_blockCount; }
    std::int64_t BlockSize() const { return m_blockSize; }

    std::int64_t BlockStart(std::int64_t index) const;
    // The block's length from the division, or 0 once it is done.
    std::int64_t BlockLength(std::int64_t index) const;
    // O(1) when blocks are marked in table order.
    void MarkDone(std::int64_t index);

private:
    // A contiguous pending range whose blocks are cut from its start at m_blockSize.
    struct Range {
        std::int64_t firstBlock; // index of the range's first block in the table
        std::int64_t start;      // 1-based position of its first byte
        std::int64_t length;     // bytes
    };
    // Blocks first .. end - 1 are done. Runs are ordered, and apart by at least one block.
    struct DoneRun {
        std::int64_t first;
        std::int64_t end;
    };

    const Range& RangeOf(std::int64_t index) const;
    std::int64_t BlocksIn(std::int64_t length) const;
    bool IsDone(std::int64_t index) const;
    void MarkDoneOutOfOrder(std::int64_t index);
    void AddPendingBlocks(std::vector<Range>& ranges, std::int64_t& blocks, const Range& range,
                          std::int64_t first, std::int64_t end, std::int64_t newBlockSize) const;
    void AddPending(std::vector<Range>& ranges, std::int64_t& blocks, std::int64_t start,
                    std::int64_t length, std::int64_t newBlockSize) const;
    void Replace(std::vector<Range> ranges, std::int64_t blockCount, std::int64_t blockSize);

    std::vector<Range> m_ranges;
    std::vector<DoneRun> m_done;
    std::int64_t m_blockCount = 0;
    std::int64_t m_blockSize = 0;
    // Where the last lookups landed, so that walking the table in order costs O(1) per block.
    mutable std::size_t m_lastRange = 0;
    mutable std::size_t m_lastDone = 0;
};
