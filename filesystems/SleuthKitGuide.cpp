#include "filesystems/SleuthKitGuide.h"

#include "filesystems/BackedUpReads.h"
#include "filesystems/BackupLocations.h"
#include "filesystems/GuideStringIds.h"
#include "filesystems/KnownStructures.h"
#include "filesystems/RangeUnion.h"
#include "filesystems/ReadsImage.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/TskHandles.h"
#include "filesystems/VolumeExtents.h"
#include "filesystems/VolumeKind.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <vector>

namespace {

// Ranges closer than this are read as one: a seek costs about as much as reading the gap.
constexpr std::int64_t SeekWorth = 1024 * 1024;
// The structures are read in pieces of this size, each through the job.
constexpr std::int64_t StructureReadSize = 1024 * 1024;
constexpr unsigned int SectorSize = 512;
// A GPT's backup header and its entries at the source's end.
constexpr std::int64_t GptBackupSectors = 33;

struct Volume {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    int partition = 0; // counted from 1 in the partition table; 0 for the source as a whole
};

class Exploration {
public:
    Exploration(BackedUpReads& source, TSK_IMG_INFO& image, FileSystemGuide::Survey& survey)
        : m_source(source), m_image(image), m_survey(survey) {}

    void Run() {
        for (const Volume& volume : FindVolumes())
            ExploreVolume(volume);
        std::vector<ByteRange> files;
        for (ByteRange range : UniteRanges(std::move(m_files), SeekWorth)) {
            const std::int64_t end = std::min(range.End(), m_source.Length());
            if (range.start < end)
                files.push_back({range.start, end - range.start});
        }
        m_survey.files = std::move(files);
    }

private:
    // Partitions of the partition table, or else the source as one volume. A GPT disk also
    // carries a protective DOS table; asked for GPT first, the library takes the GPT.
    std::vector<Volume> FindVolumes() {
        TskVolumeSystem table(tsk_vs_open(&m_image, 0, TSK_VS_TYPE_GPT));
        if (table) {
            ReadPart(
                {m_source.Length() - GptBackupSectors * SectorSize, GptBackupSectors * SectorSize});
        } else {
            table.reset(tsk_vs_open(&m_image, 0, TSK_VS_TYPE_DETECT));
        }
        tsk_error_reset();
        if (!table)
            return {{0, m_source.Length(), 0}};
        std::vector<Volume> volumes;
        int number = 0;
        for (const TSK_VS_PART_INFO* part = table->part_list; part != nullptr; part = part->next) {
            if ((part->flags & TSK_VS_PART_FLAG_ALLOC) == 0)
                continue;
            volumes.push_back({SaturatingProduct(part->start, table->block_size),
                               SaturatingProduct(part->len, table->block_size), ++number});
        }
        return volumes;
    }

    void ExploreVolume(const Volume& volume) {
        std::vector<std::byte> start(VolumeKindBytes);
        m_source.Read(volume.offset, start);
        VolumeKind kind = RecogniseVolume(start);
        if (kind.name.empty())
            kind = RecogniseFromBackup(volume, start);
        if (kind.name.empty()) {
            Note(volume, GuideStringId::PartitionUnknown, GuideStringId::SourceUnknown, "");
            return;
        }
        for (const BackupCopy& copy : StructureBackups(kind, volume.offset, start))
            m_source.Add(copy);
        // The library may hold the volume's first bytes as they read before a backup stood in.
        ForgetReads(m_image);
        std::vector<ByteRange> structures;
        if (kind.type == TSK_FS_TYPE_EXT_DETECT)
            structures = ExtStructures(m_source, volume.offset, start);
        else if (kind.type == TSK_FS_TYPE_FAT_DETECT)
            structures = FatStructures(volume.offset, start);
        ReadInDiskOrder(structures);
        TskFileSystem fileSystem(tsk_fs_open_img(&m_image, volume.offset, kind.type));
        tsk_error_reset();
        if (!fileSystem || fileSystem->block_size == 0) {
            Note(volume, GuideStringId::PartitionUnreadable, GuideStringId::SourceUnreadable,
                 kind.name);
            return;
        }
        if (kind.type == TSK_FS_TYPE_NTFS) {
            structures = NtfsStructures(*fileSystem);
            ReadInDiskOrder(structures);
        }
        m_files.insert(m_files.end(), structures.begin(), structures.end());
        const std::vector<ByteRange> extents = VolumeExtents(*fileSystem);
        m_files.insert(m_files.end(), extents.begin(), extents.end());
        Note(volume, GuideStringId::PartitionRead, GuideStringId::SourceRead, kind.name);
    }

    // A boot record whose first copy cannot be read: each place a backup may lie is tried,
    // and the first that names a file system stands in for it from then on.
    VolumeKind RecogniseFromBackup(const Volume& volume, std::vector<std::byte>& start) {
        if (m_source.Unreadable({volume.offset, VolumeKindBytes}).empty())
            return {};
        for (const BackupCopy& copy : BootRecordBackups(volume.offset, volume.length)) {
            std::vector<std::byte> trial = start;
            const auto at = static_cast<std::size_t>(copy.primary.start - volume.offset);
            const std::span<std::byte> part =
                std::span(trial).subspan(at, static_cast<std::size_t>(copy.primary.length));
            if (!m_source.Read(copy.backup, part))
                return {};
            const VolumeKind kind = RecogniseVolume(trial);
            if (!kind.name.empty()) {
                m_source.Add(copy);
                start = std::move(trial);
                return kind;
            }
        }
        return {};
    }

    void ReadInDiskOrder(const std::vector<ByteRange>& ranges) {
        for (const ByteRange& range : UniteRanges(ranges, SeekWorth))
            ReadPart(range);
    }

    // Reads a range through the job, for what reading it rescues.
    void ReadPart(ByteRange range) {
        const std::int64_t end = std::min(range.End(), m_source.Length());
        std::vector<std::byte> buffer;
        for (std::int64_t at = std::max<std::int64_t>(range.start, 0); at < end;) {
            buffer.resize(static_cast<std::size_t>(std::min(StructureReadSize, end - at)));
            if (!m_source.Read(at, buffer))
                return;
            at += static_cast<std::int64_t>(buffer.size());
        }
    }

    void Note(const Volume& volume, int partitionText, int sourceText, const std::string& kind) {
        if (volume.partition == 0) {
            m_survey.notes.push_back({sourceText, "", "", kind});
            return;
        }
        m_survey.notes.push_back({partitionText, std::to_string(volume.partition),
                                  FormatCount(volume.offset + 1), kind});
    }

    BackedUpReads& m_source;
    TSK_IMG_INFO& m_image;
    FileSystemGuide::Survey& m_survey;
    std::vector<ByteRange> m_files;
};

} // namespace

FileSystemGuide::Survey SleuthKitGuide::Explore(SourceReads& source) {
    Survey survey;
    BackedUpReads backedUp(source);
    TskImage image = OpenReadsImage(backedUp, SectorSize);
    if (!image) {
        survey.notes.push_back({GuideStringId::SourceUnknown, "", "", ""});
        return survey;
    }
    Exploration(backedUp, *image, survey).Run();
    return survey;
}
