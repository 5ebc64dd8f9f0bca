/*
 * Finds one string in a PE image by walking its resource tree with small bounded reads. Open
 * checks the headers and keeps only the section list and the address of the resource directory;
 * nothing is cached after that, so every String call walks the tree again. String goes from type
 * to block to language, reads the data entry found there, steps through the block to the wanted
 * string and converts it to UTF-8. Reads after Open go through ReadRva, which turns image
 * addresses into file offsets, and any failed read on the way to the text ends in an empty string.
 */
#include "platform/PeStringTable.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Layout of the image headers, in bytes from the start of each structure.
constexpr std::int64_t kDosHeaderSize = 64;
constexpr std::int64_t kNtHeaderOffsetField = 0x3C;
constexpr std::int64_t kFileHeaderSize = 20;
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;
constexpr std::int64_t kDirectoryCountField32 = 92;
// Both count fields are offsets into the optional header, whose layout depends on its magic; the
// data directories start four bytes after the count.
constexpr std::int64_t kDirectoryCountField64 = 108;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::int64_t kDataDirectorySize = 8;
constexpr std::int64_t kSectionHeaderSize = 40;
// The Windows loader refuses images with more sections than this.
constexpr std::uint16_t kMaxSections = 96;

// The resource tree: type, then name, then language; each directory a 16-byte header and
// 8-byte entries, each data entry 16 bytes.
constexpr std::uint32_t kDirectoryHeaderSize = 16;
constexpr std::uint32_t kEntrySize = 8;
constexpr std::uint32_t kEntriesPerRead = 256;
// Set in an entry's second field when it leads to another directory; the remaining bits are that
// directory's offset from the start of the resource directory.
constexpr std::uint32_t kHighBit = 0x80000000U;
constexpr std::uint32_t kStringTableType = 6;
constexpr std::uint32_t kNeutralLanguage = 0;
constexpr std::int32_t kStringsPerBlock = 16;
constexpr std::int32_t kLastStringId = 0xFFFF;
// Sixteen strings of the longest length a string table can declare.
constexpr std::uint32_t kMaxBlockSize = kStringsPerBlock * (2 + 2 * 0xFFFF);

// Reads an unsigned little-endian number of up to four bytes on any host. The caller makes sure
// that at + width lies inside bytes.
std::uint32_t Little(std::span<const std::byte> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

template <std::size_t N>
std::optional<std::array<std::byte, N>> ReadBytesAt(const ByteSource& source, std::int64_t offset) {
    std::array<std::byte, N> bytes{};
    if (!source.ReadAt(offset, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Must agree with the branches of AppendUtf8, since Utf16ToUtf8 checks its limit with this before
// appending.
std::size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// UTF-16LE to UTF-8, whole characters only, at most limit bytes. A lone surrogate, which
// no character can come from, becomes U+FFFD.
std::string Utf16ToUtf8(std::span<const std::byte> bytes, std::size_t limit) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = Little(bytes, 2 * i, 2);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = Little(bytes, 2 * (i + 1), 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A pair carries ten bits in each half above 0x10000: D83D DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600. The extra increment skips the low half, which is
                // used up here.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Stops at the first character that does not fit instead of trying later, shorter ones, so
        // the result is always a prefix of the text.
        if (out.size() + Utf8Length(c) > limit) {
            break;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::vector<PeStringTable::Section>>
ReadSections(const ByteSource& source, std::int64_t offset, std::uint16_t count) {
    std::vector<PeStringTable::Section> sections;
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto header =
            ReadBytesAt<kSectionHeaderSize>(source, offset + i * kSectionHeaderSize);
        if (!header) {
            return std::nullopt;
        }
        // The header fields at 12, 16 and 20 are the virtual address, the raw size and the raw
        // offset, in the order Section declares them.
        sections.push_back(
            {Little(*header, 12, 4), Little(*header, 16, 4), Little(*header, 20, 4)});
    }
    return sections;
}

} // namespace

PeStringTable::PeStringTable(std::unique_ptr<ByteSource> source, std::vector<Section> sections,
                             std::uint32_t resourceRva)
    : m_source(std::move(source)), m_sections(std::move(sections)), m_resourceRva(resourceRva) {}

std::unique_ptr<PeStringTable> PeStringTable::Open(std::unique_ptr<ByteSource> source) {
    const auto dos = ReadBytesAt<kDosHeaderSize>(*source, 0);
    if (!dos || Little(*dos, 0, 2) != 0x5A4D) { // "MZ"
        return nullptr;
    }
    const std::int64_t nt = Little(*dos, kNtHeaderOffsetField, 4);
    // One read covers the signature (4 bytes), the file header (20) and the magic that opens the
    // optional header (2). Offsets into this buffer therefore count from the signature: section
    // count at 6, optional header size at 20, magic at 24.
    const auto file = ReadBytesAt<4 + kFileHeaderSize + 2>(*source, nt);
    if (!file || Little(*file, 0, 4) != 0x00004550) { // "PE\0\0"
        return nullptr;
    }
    const auto sectionCount = static_cast<std::uint16_t>(Little(*file, 6, 2));
    const std::uint32_t optionalSize = Little(*file, 20, 2);
    const std::uint32_t magic = Little(*file, 24, 2);
    if (sectionCount > kMaxSections || (magic != kMagic32 && magic != kMagic64)) {
        return nullptr;
    }
    const std::int64_t optional = nt + 4 + kFileHeaderSize;
    const std::int64_t countField =
        magic == kMagic32 ? kDirectoryCountField32 : kDirectoryCountField64;
    // 92 + 4 + 2 * 8 = 112 for a 32-bit image, 108 + 4 + 2 * 8 = 128 for a 64-bit one.
    const std::int64_t resourceField =
        countField + 4 + kResourceDirectoryIndex * kDataDirectorySize;
    const auto count = ReadBytesAt<4>(*source, optional + countField);
    const auto resource = ReadBytesAt<8>(*source, optional + resourceField);
    if (!count || !resource) {
        return nullptr;
    }
    // An image without a resource directory loads; it simply has no strings.
    const bool hasResources = Little(*count, 0, 4) > kResourceDirectoryIndex &&
                              resourceField + kDataDirectorySize <= optionalSize;
    // Zero stands for "no resources"; String tests for it before touching the tree.
    const std::uint32_t resourceRva = hasResources ? Little(*resource, 0, 4) : 0;
    // The section headers follow the optional header at its declared size, not at a size implied
    // by the magic.
    auto sections = ReadSections(*source, optional + optionalSize, sectionCount);
    if (!sections) {
        return nullptr;
    }
    return std::unique_ptr<PeStringTable>(
        new PeStringTable(std::move(source), std::move(*sections), resourceRva));
}

// The whole range must lie within the file bytes of a single section; memory beyond RawSize has no
// bytes in the file. For a section at 0x1000 with RawSize 0x200 and RawOffset 0x400, 16 bytes at
// 0x11F0 are read from file offset 0x5F0, while 17 bytes are refused. Addresses are 64-bit so that
// sums of 32-bit fields cannot wrap.
bool PeStringTable::ReadRva(std::uint64_t rva, std::span<std::byte> out) const {
    for (const Section& section : m_sections) {
        if (rva >= section.VirtualAddress &&
            rva - section.VirtualAddress + out.size() <= section.RawSize) {
            return m_source->ReadAt(std::int64_t{section.RawOffset} +
                                        static_cast<std::int64_t>(rva - section.VirtualAddress),
                                    out);
        }
    }
    return false;
}

std::optional<std::uint32_t> PeStringTable::ReadU32(std::uint64_t rva) const {
    std::array<std::byte, 4> bytes{};
    if (!ReadRva(rva, bytes)) {
        return std::nullopt;
    }
    return Little(bytes, 0, 4);
}

// Hands visit the two fields of each entry until it returns true. False means either that the
// entries ran out or that a read failed, so callers rely on what their visitor captured, not on
// this result.
bool PeStringTable::ScanDirectory(
    std::uint32_t directoryOffset,
    const std::function<bool(std::uint32_t, std::uint32_t)>& visit) const {
    const std::uint64_t directory = std::uint64_t{m_resourceRva} + directoryOffset;
    std::array<std::byte, kDirectoryHeaderSize> header{};
    if (!ReadRva(directory, header)) {
        return false;
    }
    // Named entries come first and numbered ones follow, in one array. Two 16-bit counts bound the
    // scan at 131070 entries.
    const std::uint32_t entries = Little(header, 12, 2) + Little(header, 14, 2);
    std::array<std::byte, kEntriesPerRead * kEntrySize> chunk{};
    // Reads in chunks so that the buffer stays fixed whatever the count claims: 600 entries are
    // read as 256, 256 and 88.
    for (std::uint32_t first = 0; first < entries; first += kEntriesPerRead) {
        const std::uint32_t n = std::min(kEntriesPerRead, entries - first);
        const std::span<std::byte> part(chunk.data(), n * kEntrySize);
        if (!ReadRva(directory + kDirectoryHeaderSize + std::uint64_t{first} * kEntrySize, part)) {
            return false;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (visit(Little(part, i * kEntrySize, 4), Little(part, i * kEntrySize + 4, 4))) {
                return true;
            }
        }
    }
    return false;
}

std::optional<std::uint32_t> PeStringTable::FindSubdirectory(std::uint32_t directoryOffset,
                                                             std::uint32_t id) const {
    std::optional<std::uint32_t> found;
    ScanDirectory(directoryOffset, [&](std::uint32_t name, std::uint32_t target) {
        // A matching entry that leads to data instead of a directory is passed over, and the scan
        // goes on.
        if (name != id || (target & kHighBit) == 0) {
            return false;
        }
        found = target & ~kHighBit;
        return true;
    });
    return found;
}

// The data entry of one string block: the language-neutral one when the block has it,
// else the first language the directory lists.
std::optional<std::uint32_t> PeStringTable::FindLanguageData(std::uint32_t directoryOffset) const {
    std::optional<std::uint32_t> first;
    std::optional<std::uint32_t> neutral;
    ScanDirectory(directoryOffset, [&](std::uint32_t language, std::uint32_t target) {
        if ((target & kHighBit) != 0) {
            return false; // the tree ends here; a deeper directory is not followed
        }
        if (!first) {
            first = target;
        }
        if (language == kNeutralLanguage) {
            neutral = target;
        }
        // Only the neutral language ends the scan early. If a later chunk cannot be read, the
        // first language found still counts.
        return neutral.has_value();
    });
    return neutral ? neutral : first;
}

std::string PeStringTable::String(std::int32_t id, std::size_t bufferSize) const {
    // A zero bufferSize has to stop here, because bufferSize - 1 at the end would wrap to a huge
    // limit.
    if (id < 0 || id > kLastStringId || bufferSize == 0 || m_resourceRva == 0) {
        return {};
    }
    // Blocks hold sixteen strings and are numbered from 1: id 100 is in block 100 / 16 + 1 = 7, at
    // index 100 % 16 = 4.
    const auto block = static_cast<std::uint32_t>(id / kStringsPerBlock + 1);
    const auto names = FindSubdirectory(0, kStringTableType);
    const auto languages = names ? FindSubdirectory(*names, block) : std::nullopt;
    const auto data = languages ? FindLanguageData(*languages) : std::nullopt;
    if (!data) {
        return {};
    }
    // The data entry's offset counts from the resource directory, but the address stored in the
    // entry counts from the image base, so blockRva is used below without adding m_resourceRva.
    const std::uint64_t entry = std::uint64_t{m_resourceRva} + *data;
    const auto blockRva = ReadU32(entry);
    const auto blockSize = ReadU32(entry + 4);
    if (!blockRva || !blockSize || *blockSize > kMaxBlockSize) {
        return {};
    }
    // Each string is its length in UTF-16 units followed by the units; skip to ours.
    std::uint64_t position = 0;
    std::uint32_t length = 0;
    // Each pass skips the previous string's text and reads the next length, leaving position at
    // the start of our text. For index 2 with lengths 3, 0 and 5, the lengths are read at 0, 8 and
    // 10, and the text starts at 12.
    for (std::int32_t index = 0; index <= id % kStringsPerBlock; ++index) {
        position += 2 * std::uint64_t{length};
        std::array<std::byte, 2> field{};
        if (position + 2 > *blockSize || !ReadRva(*blockRva + position, field)) {
            return {};
        }
        length = Little(field, 0, 2);
        position += 2;
    }
    if (position + 2 * std::uint64_t{length} > *blockSize) {
        return {};
    }
    // Every unit gives at least one byte, so more units than the buffer holds never fit.
    const std::size_t units = std::min<std::size_t>(length, bufferSize);
    // Cutting at units may split a surrogate pair, but no stray U+FFFD results: the bufferSize - 1
    // units before the cut already fill the limit passed below.
    std::vector<std::byte> text(2 * units);
    if (!ReadRva(*blockRva + position, text)) {
        return {};
    }
    return Utf16ToUtf8(text, bufferSize - 1);
}
