#include "filesystems/VolumeKind.h"

#include <cstring>

namespace {

bool HasText(std::span<const std::byte> bytes, std::size_t offset, const char* text) {
    const std::size_t length = std::strlen(text);
    return offset + length <= bytes.size() && std::memcmp(bytes.data() + offset, text, length) == 0;
}

unsigned ByteAt(std::span<const std::byte> bytes, std::size_t offset) {
    return offset < bytes.size() ? std::to_integer<unsigned>(bytes[offset]) : 0;
}

} // namespace

VolumeKind RecogniseVolume(std::span<const std::byte> start) {
    if (HasText(start, 3, "NTFS    "))
        return {TSK_FS_TYPE_NTFS, "NTFS"};
    if (HasText(start, 3, "EXFAT   "))
        return {TSK_FS_TYPE_EXFAT, "exFAT"};
    const bool bootSignature = ByteAt(start, 510) == 0x55 && ByteAt(start, 511) == 0xAA;
    if (bootSignature && (HasText(start, 54, "FAT1") || HasText(start, 82, "FAT32")))
        return {TSK_FS_TYPE_FAT_DETECT, "FAT"};
    // The ext superblock lies 1024 bytes in; its magic number 0xEF53 at byte 56 of it.
    if (ByteAt(start, 1024 + 56) == 0x53 && ByteAt(start, 1024 + 57) == 0xEF)
        return {TSK_FS_TYPE_EXT_DETECT, "ext"};
    return {};
}
