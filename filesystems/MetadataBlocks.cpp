/*
 * Finds which metadata blocks of a file system lie under lost ranges. Lost pieces are turned into
 * block numbers and walked in batches, with the budget asked before each one; the callback gathers
 * the blocks flagged as metadata into runs. Those runs and the lost parts of the known tables,
 * widened to whole blocks, are then united, and what is already listed is cut out.
 */
#include "filesystems/MetadataBlocks.h"

#include "filesystems/RangeUnion.h"

#include <algorithm>
#include <limits>

namespace {

// Blocks handed to the file system per walk, so that the budget is asked between them.
constexpr TSK_DADDR_T kBlocksPerWalk = 1 << 16;

// Runs of consecutive blocks, as parallel arrays: blocks 5, 6, 7, 9 give firsts 5, 9 and counts 3,
// 1. Only the last run can grow, so a block that comes twice, as when two lost pieces share it,
// starts a new run.
struct SpanCollector {
    std::vector<TSK_DADDR_T> firsts;
    std::vector<TSK_DADDR_T> counts;

    void Add(TSK_DADDR_T block) {
        if (!firsts.empty() && firsts.back() + counts.back() == block) {
            ++counts.back();
        } else {
            firsts.push_back(block);
            counts.push_back(1);
        }
    }
};

TSK_WALK_RET_ENUM CollectMetadataBlock(const TSK_FS_BLOCK* block, void* context) {
    if ((block->flags & TSK_FS_BLOCK_FLAG_META) != 0) {
        static_cast<SpanCollector*>(context)->Add(block->addr);
    }
    return TSK_WALK_CONT;
}

// What is left of span once the listed ranges are taken out of it.
void AddUnlisted(ByteRange span, const LostRanges& listed, std::vector<ByteRange>& spans) {
    // position is the end of what has been dealt with. Span [0, 100) with [20, 30) listed leaves
    // [0, 20) and [30, 100); one pass is enough because PiecesIn returns its pieces in ascending
    // order.
    std::int64_t position = span.start;
    const std::int64_t end = ClippedEnd(span.start, span.length);
    for (const ByteRange& taken : listed.PiecesIn(span.start, span.length)) {
        if (taken.start > position) {
            spans.push_back({position, taken.start - position});
        }
        position = taken.start + taken.length;
    }
    if (end > position) {
        spans.push_back({position, end - position});
    }
}

} // namespace

std::vector<ByteRange> LostMetadataSpans(TSK_FS_INFO& fileSystem, const LostRanges& lost,
                                         std::span<const ByteRange> knownTables,
                                         const LostRanges& listed, ScanBudget& budget) {
    std::vector<ByteRange> spans;
    const auto blockSize = static_cast<std::int64_t>(fileSystem.block_size);
    // Only blocks the image holds: the file system could not say anything about the others.
    const TSK_DADDR_T firstBlock = fileSystem.first_block;
    const TSK_DADDR_T lastBlock = fileSystem.last_block_act;
    // Keeps (lastBlock + 1) * blockSize below from overflowing. The test for a block size of zero
    // has to come first, as the last one divides by it.
    if (blockSize <= 0 || lastBlock < firstBlock ||
        lastBlock >=
            static_cast<TSK_DADDR_T>(std::numeric_limits<std::int64_t>::max() / blockSize)) {
        return spans;
    }
    const std::int64_t start = fileSystem.offset;
    const std::int64_t length = static_cast<std::int64_t>(lastBlock + 1) * blockSize;
    SpanCollector collector;
    for (const ByteRange& piece : lost.PiecesIn(start, length)) {
        // With 4096-byte blocks, a piece at 6000 of length 2192 touches block 1 only: the - 1
        // keeps its end, 8192, from pulling in block 2. A piece wholly before firstBlock leaves
        // first above last, and the loop does not run.
        const auto first = std::max<TSK_DADDR_T>((piece.start - start) / blockSize, firstBlock);
        const auto last =
            std::min<TSK_DADDR_T>((piece.start + piece.length - 1 - start) / blockSize, lastBlock);
        for (TSK_DADDR_T from = first; from <= last; from += kBlocksPerWalk) {
            const TSK_DADDR_T to = std::min(last, from + kBlocksPerWalk - 1);
            // A refusal returns an empty list, since spans is filled only at the end.
            if (!budget.ExamineBlocks(static_cast<std::int64_t>(to - from + 1))) {
                return spans;
            }
            // AONLY asks for addresses without block contents, which are not needed here.
            const auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(
                TSK_FS_BLOCK_WALK_FLAG_ALLOC | TSK_FS_BLOCK_WALK_FLAG_UNALLOC |
                TSK_FS_BLOCK_WALK_FLAG_META | TSK_FS_BLOCK_WALK_FLAG_AONLY);
            if (tsk_fs_block_walk(&fileSystem, from, to, flags, CollectMetadataBlock, &collector) !=
                0) {
                // A failed walk costs only the rest of its batch: blocks gathered so far stay, and
                // the next batch is tried.
                tsk_error_reset();
                budget.MarkPartial(PartialCorrupt);
            }
        }
    }
    std::vector<ByteRange> hit;
    for (std::size_t i = 0; i < collector.firsts.size(); ++i) {
        hit.push_back({start + static_cast<std::int64_t>(collector.firsts[i]) * blockSize,
                       static_cast<std::int64_t>(collector.counts[i]) * blockSize});
    }
    // The library flags a group's tables only where they lie inside that group.
    for (const ByteRange& table : knownTables) {
        for (const ByteRange& piece : lost.PiecesIn(table.start, table.length)) {
            // Blocks are counted from the volume's start, not the image's: with start 512 and
            // 1024-byte blocks, a piece [2000, 2100) widens to [1536, 2560). The end is then held
            // to the table's own.
            const std::int64_t first = (piece.start - start) / blockSize * blockSize + start;
            const std::int64_t end = ClippedEnd(piece.start, piece.length);
            const std::int64_t last = (end - 1 - start) / blockSize * blockSize + start + blockSize;
            hit.push_back({first, std::min(last, ClippedEnd(table.start, table.length)) - first});
        }
    }
    for (const ByteRange& span : UniteRanges(std::move(hit)))
        AddUnlisted(span, listed, spans);
    return spans;
}
