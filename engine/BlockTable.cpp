#include "engine/BlockTable.h"

#include <algorithm>
#include <bit>

namespace {
constexpr std::int64_t BitsPerWord = 64;
}

void BlockTable::DivideFile(std::int64_t fileLength, std::int64_t blockSize) {
    blockSize = std::max<std::int64_t>(blockSize, 1);
    std::vector<Range> ranges;
    if (fileLength > 0)
        ranges.push_back({0, 1, fileLength});
    const std::int64_t blocks = fileLength > 0 ? (fileLength + blockSize - 1) / blockSize : 0;
    Replace(std::move(ranges), blocks, blockSize);
}

void BlockTable::SplitPendingBlocks(std::int64_t blockSize) {
    blockSize = std::max<std::int64_t>(blockSize, 1);
    std::vector<Range> ranges;
    std::int64_t blocks = 0;
    for (const Range& range : m_ranges) {
        const std::int64_t count = BlocksIn(range.length);
        const std::int64_t done = DoneCount(range.firstBlock, count);
        if (done == count)
            continue;
        // A wholly pending range may pass on in one piece when cutting it at the new size
        // gives the same pieces as cutting each of its blocks on its own.
        if (done == 0 && (count == 1 || m_blockSize % blockSize == 0)) {
            AddPending(ranges, blocks, range.start, range.length, blockSize);
            continue;
        }
        for (std::int64_t k = 0; k < count; ++k) {
            if (IsDone(range.firstBlock + k))
                continue;
            const std::int64_t offset = k * m_blockSize;
            AddPending(ranges, blocks, range.start + offset,
                       std::min(m_blockSize, range.length - offset), blockSize);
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
    m_doneBits[static_cast<std::size_t>(index / BitsPerWord)] |= std::uint64_t{1}
                                                                 << (index % BitsPerWord);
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
    return (m_doneBits[static_cast<std::size_t>(index / BitsPerWord)] >> (index % BitsPerWord)) &
           1U;
}

std::int64_t BlockTable::DoneCount(std::int64_t first, std::int64_t count) const {
    std::int64_t done = 0;
    std::int64_t index = first;
    const std::int64_t end = first + count;
    while (index < end) {
        const std::int64_t bit = index % BitsPerWord;
        const std::int64_t take = std::min(BitsPerWord - bit, end - index);
        std::uint64_t word = m_doneBits[static_cast<std::size_t>(index / BitsPerWord)] >> bit;
        if (take < BitsPerWord)
            word &= (std::uint64_t{1} << take) - 1;
        done += std::popcount(word);
        index += take;
    }
    return done;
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
    m_doneBits.assign(static_cast<std::size_t>((blockCount + BitsPerWord - 1) / BitsPerWord), 0);
    m_doneBits.shrink_to_fit();
    m_lastRange = 0;
}
