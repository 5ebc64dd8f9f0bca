// The geometry of a plan against the plain division rules, one array entry per block: every
// piece at every level where those rules put it, and every count of the pieces in a range.

#include "engine/PieceGeometry.h"

#include "tests/engine/ReferenceBlockTable.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(PieceGeometryTest, PiecesLieWhereThePlainDivisionPutsThem) {
    const struct {
        const char* name;
        std::int64_t fileLength;
        std::vector<std::int32_t> sizes;
    } cases[] = {
        {"Dividing", 100000, {32768, 8192, 2048, 512}},
        {"NotDividing", 100000, {32768, 5000, 512}},
        {"RepeatedLastSize", 9000, {2048, 2048, 512, 512}},
        {"Growing", 5000, {512, 2048}},
        {"OddSizes", 77777, {1000, 333, 7, 2}},
        {"ShorterThanABlock", 300, {32768, 512}},
        {"OneByteBlocks", 40, {3, 1}},
    };
    std::mt19937_64 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PieceGeometry geometry(c.sizes, c.fileLength);
        ReferenceBlockTable reference;
        reference.DivideFile(c.fileLength, c.sizes[0]);
        for (int level = 0; level <= geometry.LastLevel(); ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            if (level > 0)
                reference.SplitPendingBlocks(c.sizes[static_cast<std::size_t>(level)]);
            std::vector<ByteRange> pieces;
            for (std::size_t i = 0; i < reference.start.size(); ++i)
                pieces.push_back({reference.start[i] - 1, reference.length[i]});
            for (const ByteRange& piece : pieces) {
                ASSERT_EQ(geometry.PieceAt(piece.start, level), piece);
                ASSERT_EQ(geometry.PieceAt(piece.End() - 1, level), piece);
            }
            ASSERT_EQ(geometry.PiecesIn({0, c.fileLength}, level),
                      static_cast<std::int64_t>(pieces.size()));
            for (int trial = 0; trial < 200; ++trial) {
                const auto start = static_cast<std::int64_t>(random() % c.fileLength);
                const auto length =
                    1 + static_cast<std::int64_t>(random() % (c.fileLength - start));
                const ByteRange range{start, length};
                const auto overlapping =
                    std::count_if(pieces.begin(), pieces.end(), [&](const ByteRange& piece) {
                        return piece.start < range.End() && range.start < piece.End();
                    });
                ASSERT_EQ(geometry.PiecesIn(range, level), overlapping)
                    << "in " << start << "+" << length;
            }
        }
    }
}

// A 1 TiB source at 512 bytes has 2^31 pieces; counting them costs no walk over them.
TEST(PieceGeometryTest, CountsHugeSourcesWithoutWalkingThem) {
    constexpr std::int64_t TiB = std::int64_t{1} << 40;
    const PieceGeometry geometry({32768, 5000, 512}, TiB);
    EXPECT_EQ(geometry.PiecesIn({0, TiB}, 0), TiB / 32768);
    // Each 32768-byte block: six pieces of 5000 and one of 2768, which give 60 + 6 pieces.
    EXPECT_EQ(geometry.PiecesIn({0, TiB}, 2), TiB / 32768 * 66);
    EXPECT_EQ(geometry.PieceAt(TiB - 1, 2), (ByteRange{TiB - 32768 + 30000 + 2560, 208}));
}

} // namespace
