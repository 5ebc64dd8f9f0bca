// Feeds arbitrary bytes as a volume's first bytes and as its group descriptors to every parser
// of the records a file system keeps at fixed places: nothing read from a disk may crash, hang
// or make them ask for more than a disk can hold.
#include "filesystems/BackupLocations.h"
#include "filesystems/BootRecords.h"
#include "filesystems/KnownStructures.h"
#include "filesystems/VolumeKind.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

// A source whose bytes are the input, zeros past it: descriptors may be asked for anywhere.
class InputReads final : public SourceReads {
public:
    explicit InputReads(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    std::int64_t Length() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    bool Read(std::int64_t offset, std::span<std::byte> buffer) override {
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        if (offset >= 0 && offset < Length()) {
            const auto from = static_cast<std::size_t>(offset);
            std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        std::min(buffer.size(), m_bytes.size() - from), buffer.begin());
        }
        return true;
    }
    std::vector<ByteRange> Unreadable(ByteRange) const override { return {}; }

private:
    std::span<const std::byte> m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    std::vector<std::byte> start(VolumeKindBytes);
    std::copy_n(bytes.begin(), std::min(size, start.size()), start.begin());
    const VolumeKind kind = RecogniseVolume(start);
    ReadExtSuperblock(start);
    ReadFatBootSector(start);
    ReadNtfsBootSector(start);
    ReadExFatBootSector(start);
    ReadExtGroupDescriptor(bytes.first(std::min<std::size_t>(size, 64)));
    StructureBackups(kind, 0, start);
    for (const VolumeKind& each :
         {VolumeKind{TSK_FS_TYPE_EXT_DETECT, "ext"}, VolumeKind{TSK_FS_TYPE_FAT_DETECT, "FAT"},
          VolumeKind{TSK_FS_TYPE_EXFAT, "exFAT"}, VolumeKind{TSK_FS_TYPE_NTFS, "NTFS"}}) {
        InputReads reads(bytes);
        StructureBackups(each, 0, start);
        TablesAtFixedPlaces(reads, 0, each, start);
    }
    FatAllocationTables(0, start);
    BootRecordBackups(0, static_cast<std::int64_t>(size));
    return 0;
}
