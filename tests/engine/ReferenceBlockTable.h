#pragma once

#include <cstdint>
#include <vector>

// The plain passes' division in its plainest form, one array entry per block, exactly as
// the division rules read. The computed PieceGeometry must always agree with it.
struct ReferenceBlockTable {
    std::vector<std::int64_t> start;
    std::vector<std::int64_t> length;

    void DivideFile(std::int64_t fileLength, std::int64_t blockSize) {
        start.clear();
        length.clear();
        for (std::int64_t position = 1; position <= fileLength; position += blockSize) {
            start.push_back(position);
            length.push_back(std::min(blockSize, fileLength - position + 1));
        }
    }

    void SplitPendingBlocks(std::int64_t blockSize) {
        ReferenceBlockTable next;
        for (std::size_t j = 0; j < start.size(); ++j) {
            for (std::int64_t m = 0, left = length[j]; left > 0; ++m, left -= blockSize) {
                next.start.push_back(start[j] + m * blockSize);
                next.length.push_back(std::min(left, blockSize));
            }
        }
        *this = next;
    }
};
