// When a run of failures makes the job read its known-good sectors again: rarely inside real
// damage, soon enough for a drive that stopped answering.

#include "engine/OutageSigns.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The failures of a run, by number from 1, after which the known-good sectors are read.
std::vector<int> ChecksIn(OutageSigns& signs, int failures, std::int64_t blockLength) {
    std::vector<int> checks;
    for (int failure = 1; failure <= failures; ++failure) {
        if (signs.Failed({failure * blockLength, blockLength}))
            checks.push_back(failure);
    }
    return checks;
}

TEST(OutageSignsTest, ChecksComeAfterEightFailuresThenAtDoublingRunsThenEverySixtyFour) {
    OutageSigns signs(512);
    const std::vector<std::byte> bytes(4096, std::byte{7});
    signs.ReadWell({0, 4096}, bytes);
    EXPECT_EQ(ChecksIn(signs, 200, 512), (std::vector<int>{8, 16, 32, 64, 128, 192}));
    EXPECT_EQ(signs.Unbelieved(), 200);
    signs.FailuresBelieved();
    EXPECT_EQ(signs.Unbelieved(), 0);
    ASSERT_EQ(signs.KnownGood().size(), 1u);
    EXPECT_EQ(signs.KnownGood()[0].offset, 3584) << "the last sector of the block";
    EXPECT_EQ(signs.KnownGood()[0].bytes.size(), 512u);
}

TEST(OutageSignsTest, ASourceThatNeverReadWellIsNeverChecked) {
    OutageSigns signs(512);
    EXPECT_TRUE(ChecksIn(signs, 100, 512).empty());
}

TEST(OutageSignsTest, BlocksInsideOneSectorFailAsOne) {
    OutageSigns signs(2048);
    const std::vector<std::byte> bytes(2048);
    signs.ReadWell({0, 2048}, bytes);
    // Blocks 1 to 3 lie in the first 2048-byte sector, then four in each: block 28 is the
    // first of the eighth failed sector.
    EXPECT_EQ(ChecksIn(signs, 32, 512), (std::vector<int>{28}));
    // A good read starts the run afresh, with the latest sector known good beside the first.
    signs.ReadWell({65536, 4096}, std::vector<std::byte>(4096));
    EXPECT_EQ(signs.KnownGood().size(), 2u);
    EXPECT_EQ(ChecksIn(signs, 7, 65536), std::vector<int>{});
}

} // namespace
