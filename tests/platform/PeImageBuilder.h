#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds a small PE image whose only section holds a resource directory with one string
// block, so tests can damage any field of it on purpose. Every offset a test may want to
// change is named below.
namespace PeImage {

constexpr std::size_t kNtHeader = 0x40;
constexpr std::size_t kSectionCountField = kNtHeader + 6;
constexpr std::size_t kOptionalHeader = kNtHeader + 24;
constexpr std::size_t kResourceSection = 0x200;
constexpr std::uint32_t kResourceRva = 0x1000;
// Inside the resource section: root (type) directory, name directory, language directory,
// data entry, then the string block.
constexpr std::size_t kTypeDirectory = 0x00;
constexpr std::size_t kNameDirectory = 0x18;
constexpr std::size_t kLanguageDirectory = 0x30;
constexpr std::size_t kDataEntry = 0x48;
constexpr std::size_t kBlock = 0x58;

inline void Put(std::vector<std::byte>& image, std::size_t at, std::uint32_t value,
                std::size_t width) {
    if (image.size() < at + width) {
        image.resize(at + width);
    }
    for (std::size_t i = 0; i < width; ++i) {
        image[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

inline std::uint32_t Get(const std::vector<std::byte>& image, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::to_integer<std::uint32_t>(image[at + i]) << (8 * i);
    }
    return value;
}

// A directory with one id entry pointing at target (a subdirectory when its high bit is set).
inline void PutDirectory(std::vector<std::byte>& image, std::size_t at, std::uint32_t id,
                         std::uint32_t target) {
    Put(image, at + 14, 1, 2);
    Put(image, at + 16, id, 4);
    Put(image, at + 20, target, 4);
}

// strings: the sixteen texts of block number block (ids 16 * (block - 1) up), ASCII only.
inline std::vector<std::byte> Build(bool pe64, std::uint16_t block,
                                    const std::vector<std::string>& strings,
                                    std::uint16_t language = 0x409) {
    std::vector<std::byte> image(kResourceSection);
    Put(image, 0, 0x5A4D, 2);
    Put(image, 0x3C, kNtHeader, 4);
    Put(image, kNtHeader, 0x00004550, 4);
    Put(image, kNtHeader + 4, pe64 ? 0x8664 : 0x14C, 2);
    Put(image, kSectionCountField, 1, 2);
    const std::uint32_t optionalSize = pe64 ? 240 : 224;
    Put(image, kNtHeader + 20, optionalSize, 2);
    Put(image, kOptionalHeader, pe64 ? 0x20B : 0x10B, 2);
    const std::size_t directories = kOptionalHeader + (pe64 ? 112 : 96);
    Put(image, directories - 4, 16, 4);
    Put(image, directories + 16, kResourceRva, 4);

    const std::size_t r = kResourceSection;
    PutDirectory(image, r + kTypeDirectory, 6, 0x80000000U | kNameDirectory);
    PutDirectory(image, r + kNameDirectory, block, 0x80000000U | kLanguageDirectory);
    PutDirectory(image, r + kLanguageDirectory, language, kDataEntry);
    std::size_t at = r + kBlock;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::string text = i < strings.size() ? strings[i] : "";
        Put(image, at, static_cast<std::uint32_t>(text.size()), 2);
        at += 2;
        for (char c : text) {
            Put(image, at, static_cast<unsigned char>(c), 2);
            at += 2;
        }
    }
    const auto blockSize = static_cast<std::uint32_t>(at - r - kBlock);
    Put(image, r + kDataEntry, kResourceRva + kBlock, 4);
    Put(image, r + kDataEntry + 4, blockSize, 4);

    const auto rawSize = static_cast<std::uint32_t>(at - r);
    const std::size_t section = kOptionalHeader + optionalSize;
    Put(image, section + 8, rawSize, 4);
    Put(image, section + 12, kResourceRva, 4);
    Put(image, section + 16, rawSize, 4);
    Put(image, section + 20, kResourceSection, 4);
    return image;
}

} // namespace PeImage
