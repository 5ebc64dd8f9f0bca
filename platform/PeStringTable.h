#pragma once

#include "platform/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The string table of a Windows PE image (32- or 64-bit), read straight from the resource
// directory in the file. Nothing of the image is loaded or run; every offset and size read
// from it is checked against the image before use, so a damaged or hostile file gives "no
// such string" and never a crash, a hang or an allocation larger than one string.
class PeStringTable {
public:
    // Null when the bytes are not a PE image.
    static std::unique_ptr<PeStringTable> Open(std::unique_ptr<ByteSource> source);

    // String id (0 to 65535) as UTF-8, at most bufferSize - 1 bytes, never a split
    // character; empty when the image has no such string.
    std::string String(std::int32_t id, std::size_t bufferSize) const;

    // One section of the image: where its bytes sit in memory and in the file.
    struct Section {
        std::uint32_t VirtualAddress = 0;
        std::uint32_t RawSize = 0;
        std::uint32_t RawOffset = 0;
    };

private:
    PeStringTable(std::unique_ptr<ByteSource> source, std::vector<Section> sections,
                  std::uint32_t resourceRva);

    bool ReadRva(std::uint64_t rva, std::span<std::byte> out) const;
    std::optional<std::uint32_t> ReadU32(std::uint64_t rva) const;
    bool ScanDirectory(std::uint32_t directoryOffset,
                       const std::function<bool(std::uint32_t, std::uint32_t)>& visit) const;
    std::optional<std::uint32_t> FindSubdirectory(std::uint32_t directoryOffset,
                                                  std::uint32_t id) const;
    std::optional<std::uint32_t> FindLanguageData(std::uint32_t directoryOffset) const;

    std::unique_ptr<ByteSource> m_source;
    std::vector<Section> m_sections;
    std::uint32_t m_resourceRva;
};
