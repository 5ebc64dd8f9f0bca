// Images the fuzzer made that once crashed, hung or exhausted memory: each is read whole, as
// the files window and the report read an image, and nothing read is larger than the image.

#include "tests/filesystems/ReadEverything.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(CraftedImages, AreReadWithoutCrashHangOrUnboundedMemory) {
    const fs::path folder = fs::path(TELLBROOK_FIXTURES) / "images";
    int read = 0;
    for (const auto& image : fs::directory_iterator(folder)) {
        const auto size = static_cast<std::int64_t>(fs::file_size(image.path()));
        EXPECT_LE(ReadEverything(image.path().string(), {{size / 2, 512}}), size) << image.path();
        ++read;
    }
    EXPECT_GT(read, 0);
}

} // namespace
