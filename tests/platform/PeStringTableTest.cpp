#include "platform/PeStringTable.h"

#include "tests/platform/PeImageBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using PeImage::kResourceSection;

std::unique_ptr<PeStringTable> Open(const std::vector<std::byte>& image) {
    return PeStringTable::Open(std::make_unique<MemoryByteSource>(image));
}

std::string Read(const std::vector<std::byte>& image, std::int32_t id,
                 std::size_t bufferSize = 4096) {
    const auto table = Open(image);
    return table ? table->String(id, bufferSize) : "<not loaded>";
}

const std::vector<std::string> kStrings = {
    "1031: Deutsch, De", "", "zwei", "", "", "", "", "", "", "", "", "", "", "", "", "last"};

TEST(PeStringTable, ReadsBlocksOfBothImageFormats) {
    for (bool pe64 : {false, true}) {
        SCOPED_TRACE(pe64);
        const auto image = PeImage::Build(pe64, 2, kStrings); // ids 16 to 31
        EXPECT_EQ(Read(image, 16), "1031: Deutsch, De");
        EXPECT_EQ(Read(image, 18), "zwei");
        EXPECT_EQ(Read(image, 31), "last");
        EXPECT_EQ(Read(image, 17), "");
        EXPECT_EQ(Read(image, 0), "");
        EXPECT_EQ(Read(image, 32), "");
        EXPECT_EQ(Read(image, 16 + 65536), "");
        EXPECT_EQ(Read(image, -16), "");
        EXPECT_EQ(Read(image, 16, 5), "1031");
        EXPECT_EQ(Read(image, 16, 0), "");
    }
}

struct DamageCase {
    std::string name;
    std::function<void(std::vector<std::byte>&)> damage;
    std::string expected; // of id 0
};

// Each case breaks one thing the reader relies on; none may crash, hang or read beyond the
// image, and each gives "not loaded" or "no such string".
TEST(PeStringTable, DamagedImagesGiveNothing) {
    const std::size_t r = kResourceSection;
    const std::vector<DamageCase> cases = {
        {"no MZ", [](auto& i) { PeImage::Put(i, 0, 0, 2); }, "<not loaded>"},
        {"header offset past the end", [](auto& i) { PeImage::Put(i, 0x3C, 0xFFFFFFF0U, 4); },
         "<not loaded>"},
        {"no PE signature", [](auto& i) { PeImage::Put(i, PeImage::kNtHeader, 0, 4); },
         "<not loaded>"},
        {"unknown optional header",
         [](auto& i) { PeImage::Put(i, PeImage::kOptionalHeader, 0x107, 2); }, "<not loaded>"},
        {"absurd section count",
         [](auto& i) { PeImage::Put(i, PeImage::kSectionCountField, 0xFFFF, 2); }, "<not loaded>"},
        {"sections past the end",
         [](auto& i) { PeImage::Put(i, PeImage::kSectionCountField, 90, 2); }, "<not loaded>"},
        {"no section", [](auto& i) { PeImage::Put(i, PeImage::kSectionCountField, 0, 2); }, ""},
        {"resource directory elsewhere",
         [](auto& i) { PeImage::Put(i, PeImage::kOptionalHeader + 96 + 16, 0x7FFFFFF0, 4); }, ""},
        {"no string table type",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kTypeDirectory + 16, 5, 4); }, ""},
        {"type entry is data, not a directory",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kTypeDirectory + 20, 0x18, 4); }, ""},
        {"directory points back at the root",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kNameDirectory + 20, 0x80000000U, 4); }, ""},
        {"language directory points at itself",
         [r](auto& i) {
             PeImage::Put(i, r + PeImage::kLanguageDirectory + 20,
                          0x80000000U | PeImage::kLanguageDirectory, 4);
         },
         ""},
        {"directory offset past the end",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kNameDirectory + 20, 0xFFFFFFFFU, 4); }, ""},
        {"huge entry counts",
         [r](auto& i) {
             PeImage::Put(i, r + PeImage::kTypeDirectory + 12, 0xFFFF, 2);
             PeImage::Put(i, r + PeImage::kTypeDirectory + 14, 0xFFFF, 2);
         },
         ""},
        {"block past the end",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kDataEntry, 0xFFFFFF00U, 4); }, ""},
        {"absurd block size",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kDataEntry + 4, 0xFFFFFFFFU, 4); }, ""},
        {"string longer than its block",
         [r](auto& i) { PeImage::Put(i, r + PeImage::kBlock, 0xFFFF, 2); }, ""},
        {"raw data offset past the end",
         [](auto& i) { PeImage::Put(i, PeImage::kOptionalHeader + 224 + 20, 0x7FFFFFFF, 4); }, ""},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = PeImage::Build(false, 1, kStrings);
        ASSERT_EQ(Read(image, 0), "1031: Deutsch, De");
        c.damage(image);
        EXPECT_EQ(Read(image, 0), c.expected);
    }
}

// Every prefix of an image and every byte set to each of a few values: the reader gives
// the right text or nothing, and the sanitizers see no stray read.
TEST(PeStringTable, TruncatedOrScribbledImagesNeverMisread) {
    for (bool pe64 : {false, true}) {
        const auto image = PeImage::Build(pe64, 1, kStrings);
        for (std::size_t size = 0; size < image.size(); ++size) {
            const std::vector<std::byte> prefix(image.begin(),
                                                image.begin() + static_cast<std::ptrdiff_t>(size));
            const std::string text = Read(prefix, 0);
            EXPECT_TRUE(text.empty() || text == "<not loaded>" || text == kStrings[0]) << size;
        }
        for (std::size_t at = 0; at < image.size(); ++at) {
            for (std::byte value : {std::byte{0x00}, std::byte{0x80}, std::byte{0xFF}}) {
                auto scribbled = image;
                scribbled[at] = value;
                for (std::int32_t id : {0, 2, 15}) {
                    Read(scribbled, id);
                }
            }
        }
    }
}

// Inputs the fuzzer once found troublesome, and the seeds it starts from.
TEST(PeStringTable, KeptFuzzInputsAreHandled) {
    const std::filesystem::path dir = std::filesystem::path(TELLBROOK_FIXTURES) / "pe";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::byte> image(bytes.size());
        std::ranges::transform(bytes, image.begin(), [](char c) { return std::byte(c); });
        if (const auto table = Open(image)) {
            for (std::int32_t id : {0, 1, 15, 16, 1000, 4095, 65535}) {
                table->String(id, 4096);
            }
        }
        ++count;
    }
    EXPECT_GT(count, 0U);
}

} // namespace
