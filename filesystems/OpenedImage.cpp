#include "filesystems/OpenedImage.h"

#include "filesystems/KnownStructures.h"
#include "filesystems/RangeUnion.h"
#include "filesystems/ReadsImage.h"
#include "filesystems/UdfProbe.h"
#include "filesystems/VolumeOpening.h"
#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned int SectorSize = 512;

} // namespace

// The image's bytes as they are, with the lost ranges as what cannot be read: bytes that
// were not rescued are left as the image holds them (zeros on a fresh destination), so that
// a lost directory block reads as the end of a directory, not as names. Lost bytes of an
// allocation table read as all in use instead (as a source's unreadable bytes do for files
// first): FAT and exFAT take the names in a folder whose clusters the table calls free for
// deleted ones, and would hide every file there. On FAT the chains then end at the lost
// entries, so that the files whose chains ran through them are known to be cut short.
class OpenedImage::Reads final : public SourceReads {
public:
    Reads(int fd, std::int64_t size, const LostRanges& lost)
        : m_fd(fd), m_size(size), m_lost(lost) {}

    void ReadAsInUse(ByteRange table) { m_allocationTables.push_back(table); }

    std::int64_t Length() const override { return m_size; }

    bool Read(std::int64_t offset, std::span<std::byte> buffer) override {
        std::size_t got = 0;
        while (offset >= 0 && got < buffer.size()) {
            const ssize_t read = ::pread(m_fd, buffer.data() + got, buffer.size() - got,
                                         offset + static_cast<std::int64_t>(got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                break;
            got += static_cast<std::size_t>(read);
        }
        // Past the image's end, or where it cannot be read, there is nothing: zeros.
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::byte{0});
        const ByteRange asked{offset, static_cast<std::int64_t>(buffer.size())};
        for (const ByteRange& table : m_allocationTables) {
            const std::int64_t start = std::max(asked.start, table.start);
            const std::int64_t end = std::min(asked.End(), table.End());
            if (start >= end)
                continue;
            for (const ByteRange& lost : m_lost.PiecesIn(start, end - start))
                std::fill_n(buffer.begin() + (lost.start - offset), lost.length, std::byte{0xFF});
        }
        return true;
    }

    std::vector<ByteRange> Unreadable(ByteRange range) const override {
        return m_lost.PiecesIn(range.start, range.length);
    }

private:
    int m_fd;
    std::int64_t m_size;
    const LostRanges& m_lost;
    std::vector<ByteRange> m_allocationTables;
};

std::unique_ptr<OpenedImage> OpenedImage::Open(const std::string& imagePath,
                                               std::span<const ByteRange> lost) {
    UniqueFd file(OpenRetrying(imagePath, O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // An image is a file or a drive: without a known size (a pipe, say) nothing can be
    // placed in it, and a folder is none.
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)))
        return nullptr;
    const std::int64_t size = ::lseek(file.Get(), 0, SEEK_END);
    if (size < 0)
        return nullptr;
    // What the image does not hold cannot have been rescued.
    std::vector<ByteRange> ranges(lost.begin(), lost.end());
    ranges.push_back({size, std::numeric_limits<std::int64_t>::max() - size});
    std::unique_ptr<OpenedImage> opened(new OpenedImage(file.Release(), size, std::move(ranges)));
    if (!opened->m_image)
        return nullptr;
    opened->OpenVolumes();
    return opened;
}

OpenedImage::OpenedImage(int fd, std::int64_t size, std::vector<ByteRange> lost)
    : m_file(fd), m_lost(lost), m_reads(std::make_unique<Reads>(m_file.Get(), size, m_lost)),
      m_backedUp(*m_reads), m_image(OpenReadsImage(m_backedUp, SectorSize)), m_stillLost({}) {}

OpenedImage::~OpenedImage() {
    // The file systems go before the image they read.
    m_fileSystems.clear();
}

std::vector<ByteRange> OpenedImage::AllocationTables(const Volume& volume,
                                                     const PreparedVolume& prepared) {
    if (prepared.kind.type == TSK_FS_TYPE_FAT_DETECT)
        return FatAllocationTables(volume.offset, prepared.start);
    if (prepared.kind.type == TSK_FS_TYPE_EXFAT)
        return ExFatAllocationBitmaps(m_backedUp, volume.offset, prepared.start);
    return {};
}

void OpenedImage::OpenVolumes() {
    m_layout = FindVolumes(*m_image);
    for (Volume& volume : m_layout.volumes) {
        const PreparedVolume prepared = PrepareVolume(m_backedUp, *m_image, volume);
        for (const ByteRange& table : AllocationTables(volume, prepared))
            m_reads->ReadAsInUse(table);
        ForgetReads(*m_image);
        TskFileSystem fileSystem = OpenFileSystem(*m_image, volume, prepared.kind, true);
        std::vector<ByteRange> tables =
            TablesAtFixedPlaces(m_backedUp, volume.offset, prepared.kind, prepared.start);
        if (fileSystem) {
            const std::vector<ByteRange> opened = TablesOfOpenFileSystem(*fileSystem);
            tables.insert(tables.end(), opened.begin(), opened.end());
        }
        const bool udf = ::HasUdf(*m_image, volume.offset);
        volume.bytesLost = m_lost.LostIn(volume.offset, volume.length);
        if (!fileSystem) {
            volume.fileSystem = udf ? FileSystemKind::Udf : FileSystemKind::None;
            volume.state = udf ? VolumeState::NotSupported : VolumeState::NoFileSystem;
        } else {
            volume.fileSystem = KindOf(fileSystem->ftype);
            // A wrong position would name the wrong files.
            volume.state =
                HasPlainBlocks(*fileSystem) ? VolumeState::Read : VolumeState::NotSupported;
            if (volume.state != VolumeState::Read)
                fileSystem.reset();
        }
        m_records.push_back(fileSystem ? std::make_unique<DiscRecords>(*fileSystem)
                                       : std::make_unique<DiscRecords>());
        m_fileSystems.push_back(std::move(fileSystem));
        m_tables.push_back(UniteRanges(std::move(tables)));
        m_udf.push_back(udf);
    }
    std::vector<ByteRange> stillLost = m_backedUp.Unreadable({0, m_image->size});
    // Past the image's end nothing stands in.
    stillLost.push_back({m_image->size, std::numeric_limits<std::int64_t>::max() - m_image->size});
    m_stillLost = LostRanges(stillLost);
}
