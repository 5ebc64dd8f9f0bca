// PhotoRec's progress read from its screen output, however the pieces are cut.

#include "carving/PhotoRecProgress.h"

#include <gtest/gtest.h>

namespace {

// Three screen updates parted by cursor movements rather than line ends. The count after the comma
// means headers in pass 0 and files in pass 1.
constexpr std::string_view kScreen =
    "\x1b[11dPass 0 - Reading sector     818064/1228800, 3/10 headers found\x1b[12dElapsed"
    "\x1b[11dPass 1 - Reading sector      81920/1228800, 12 files found\x1b[12dElapsed time"
    "\x1b[11dPass 1 - Reading sector     409600/1228800, 17 files found\x1b[12d";

TEST(PhotoRecProgress, ReadsTheLatestFiguresWhereverTheOutputIsCut) {
    // Piece sizes run 1, 8, 15 and so on, so cuts fall inside numbers and escape sequences too.
    // Each size gets a fresh reader.
    for (std::size_t piece = 1; piece <= kScreen.size(); piece += 7) {
        PhotoRecProgressReader reader;
        for (std::size_t at = 0; at < kScreen.size(); at += piece)
            reader.Add(kScreen.substr(at, piece));
        EXPECT_EQ(reader.Now().sectorsRead, 409600) << "pieces of " << piece;
        EXPECT_EQ(reader.Now().filesFound, 17) << "pieces of " << piece;
    }
}

TEST(PhotoRecProgress, CountsHeadersAsNoFiles) {
    PhotoRecProgressReader reader;
    // Stops within pass 0, where "3/10 headers found" must not be taken for 3 files.
    reader.Add(kScreen.substr(0, kScreen.find("Elapsed")));
    EXPECT_EQ(reader.Now().sectorsRead, 818064);
    EXPECT_EQ(reader.Now().filesFound, 0);
}

} // namespace
