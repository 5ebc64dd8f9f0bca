#include "engine/BlockTable.h"

#include <algorithm>

void BlockTable::DivideFile(std::int64_t fileLength, std::int64_t blockSize) {
    DivideRanges({{1, fileLength}}, blockSize);
}

void BlockTable::DivideRanges(const std::vector<SourceRange>& ranges, std::int64_t blockSize) {
    blockSize = std::max<std::int64_t>(blockSize, 1);
    std::vector<Range> pieces;
    std::int64_t blocks = 0;
    std::int64_t end = 1; // one past the last byte of the ranges taken so far
    for (const SourceRange& range : ranges) {
        if (range.length <= 0 || range.position < end)
            continue;
        AddPending(pieces, blocks, range.position, range.length, blockSize);
        end = range.position + range.length;
    }
    Replace(std::move(pieces), blocks, blockSize);
}

void BlockTable::SplitPendingBlocks(std::int64_t blockSize) {
    blockSize = std::max<std::int64_t>(blockSize, 1);
    std::vector<Range> ranges;
    std::int64_t blocks = 0;
    std::size_t run = 0;
    for (const Range& range : m_ranges) {
        const std::int64_t end = range.firstBlock + BlocksIn(range.length);
        // Between the done runs that fall into this range lie its pending blocks.
        for (std::int64_t next = range.firstBlock; next < end;) {
            while (run < m_done.size() && m_done[run].end <= next)
                ++run;
            if (run < m_done.size() && m_done[run].first <= next) {
                next = std::min(m_done[run].end, end);
                continue;
            }
            const std::int64_t stop = run < m_done.size() ? std::min(m_done[run].first, end) : end;
            AddPendingBlocks(ranges, blocks, range, next, stop, blockSize);
            next = stop;
        }
    }
    Replace(std::move(ranges), blocks, blockSize);
}

std::int64_t BlockTable::BlockStart(std::int64_t index) const {
    const Range& range = RangeOf(index);
    return range.start + (index - range.firstBlock) * m_blockSize;
}

std::int64_t BlockTable::BlockLength(std::int64_t index) const {
    if (IsDone(index))
        return 0;
    const Range& range = RangeOf(index);
    return std::min(m_blockSize, range.length - (index - range.firstBlock) * m_blockSize);
}

void BlockTable::MarkDone(std::int64_t index) {
    if (!m_done.empty() && m_done.back().end == index) {
        ++m_done.back().end;
    } else if (m_done.empty() || m_done.back().end < index) {
        m_done.push_back({index, index + 1});
    } else {
        MarkDoneOutOfOrder(index);
    }
}

void BlockTable::MarkDoneOutOfOrder(std::int64_t index) {
    // The first run that ends at or after the block: the block is in it, extends it at either
    // end, or gets a run of its own before it.
    const auto run = std::ranges::lower_bound(m_done, index, {}, &DoneRun::end);
    if (run->end == index) {
        ++run->end;
        const auto next = run + 1;
        if (next != m_done.end() && next->first == run->end) {
            run->end = next->end;
            m_done.erase(next);
        }
    } else if (run->first == index + 1) {
        run->first = index;
    } else if (index < run->first) {
        m_done.insert(run, {index, index + 1});
    }
}

const BlockTable::Range& BlockTable::RangeOf(std::int64_t index) const {
    auto contains = [&](std::size_t r) {
        return r < m_ranges.size() && m_ranges[r].firstBlock <= index &&
               index < m_ranges[r].firstBlock + BlocksIn(m_ranges[r].length);
    };
    if (!contains(m_lastRange)) {
        if (contains(m_lastRange + 1)) {
            ++m_lastRange;
        } else {
            auto after = std::upper_bound(
                m_ranges.begin(), m_ranges.end(), index,
                [](std::int64_t i, const Range& range) { return i < range.firstBlock; });
            m_lastRange = static_cast<std::size_t>(after - m_ranges.begin()) - 1;
        }
    }
    return m_ranges[m_lastRange];
}

std::int64_t BlockTable::BlocksIn(std::int64_t length) const {
    return (length + m_blockSize - 1) / m_blockSize;
}

bool BlockTable::IsDone(std::int64_t index) const {
    // m_lastDone is kept at the first run that ends after the last block looked up.
    auto firstEndingAfter = [&](std::size_t r) {
        return r <= m_done.size() && (r == 0 || m_done[r - 1].end <= index) &&
               (r == m_done.size() || index < m_done[r].end);
    };
    if (!firstEndingAfter(m_lastDone)) {
        if (firstEndingAfter(m_lastDone + 1)) {
            ++m_lastDone;
        } else {
            const auto run = std::ranges::upper_bound(m_done, index, {}, &DoneRun::end);
            m_lastDone = static_cast<std::size_t>(run - m_done.begin());
        }
    }
    return m_lastDone < m_done.size() && m_done[m_lastDone].first <= index;
}

void BlockTable::AddPendingBlocks(std::vector<Range>& ranges, std::int64_t& blocks,
                                  const Range& range, std::int64_t first, std::int64_t end,
                                  std::int64_t newBlockSize) const {
    const std::int64_t offset = (first - range.firstBlock) * m_blockSize;
    const std::int64_t stop = std::min(range.length, (end - range.firstBlock) * m_blockSize);
    // Consecutive pending blocks may pass on as one piece when cutting it at the new size
    // gives the same pieces as cutting each block on its own.
    if (end - first == 1 || m_blockSize % newBlockSize == 0) {
        AddPending(ranges, blocks, range.start + offset, stop - offset, newBlockSize);
        return;
    }
    for (std::int64_t at = offset; at < stop; at += m_blockSize)
        AddPending(ranges, blocks, range.start + at, std::min(m_blockSize, stop - at),
                   newBlockSize);
}

void BlockTable::AddPending(std::vector<Range>& ranges, std::int64_t& blocks, std::int64_t start,
                            std::int64_t length, std::int64_t newBlockSize) const {
    // Joining onto the previous range cuts the same pieces only when that range ends on a
    // block boundary of the new size.
    if (!ranges.empty()) {
        Range& last = ranges.back();
        if (last.start + last.length == start && last.length % newBlockSize == 0) {
            last.length += length;
            blocks += (length + newBlockSize - 1) / newBlockSize;
            return;
        }
    }
    ranges.push_back({blocks, start, length});
    blocks += (length + newBlockSize - 1) / newBlockSize;
}

void BlockTable::Replace(std::vector<Range> ranges, std::int64_t blockCount,
                         std::int64_t blockSize) {
    m_ranges = std::move(ranges);
    m_ranges.shrink_to_fit();
    m_blockCount = blockCount;
    m_blockSize = blockSize;
    m_done.clear();
    m_done.shrink_to_fit();
    m_lastRange = 0;
    m_lastDone = 0;
}
