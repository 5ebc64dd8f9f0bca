/*
 * Surveys a source by opening it as an image and working through its volumes one after another.
 * For each volume the tables at known places are read first, then the file system is opened, its
 * remaining tables are read and the extents it reports are gathered. All volumes add to one list
 * of ranges, which is joined and clipped to the source only at the end. Each volume also leaves
 * one note saying how far the work got.
 */
#include "filesystems/SleuthKitGuide.h"

#include "filesystems/BackedUpReads.h"
#include "filesystems/GuideStringIds.h"
#include "filesystems/ImageVolumes.h"
#include "filesystems/KnownStructures.h"
#include "filesystems/RangeUnion.h"
#include "filesystems/ReadsImage.h"
#include "filesystems/TskHandles.h"
#include "filesystems/VolumeExtents.h"
#include "filesystems/VolumeOpening.h"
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

class Exploration {
public:
    Exploration(BackedUpReads& source, TSK_IMG_INFO& image, FileSystemGuide::Survey& survey)
        : m_source(source), m_image(image), m_survey(survey) {}

    void Run() {
        for (const Volume& volume : FindPartitions())
            ExploreVolume(volume);
        std::vector<ByteRange> files;
        // Joining takes in the gaps too: ranges at 0 to 1 MiB and 1.5 to 2 MiB become one range of
        // 2 MiB, read without a seek.
        for (ByteRange range : UniteRanges(std::move(m_files), SeekWorth)) {
            const std::int64_t end = std::min(range.End(), m_source.Length());
            // Positions taken from a damaged file system may lie past the source's end: such
            // ranges are dropped, and those that cross the end are shortened.
            if (range.start < end)
                files.push_back({range.start, end - range.start});
        }
        m_survey.files = std::move(files);
    }

private:
    // Partitions of the partition table, or else the source as one volume.
    std::vector<Volume> FindPartitions() {
        PartitionLayout layout = FindVolumes(m_image);
        if (layout.gpt) {
            // The last 33 * 512 = 16896 bytes are read for rescue only, as the layout is already
            // known. In a shorter source the start is negative, which ReadPart raises to 0.
            ReadPart(
                {m_source.Length() - GptBackupSectors * SectorSize, GptBackupSectors * SectorSize});
        }
        return std::move(layout.volumes);
    }

    void ExploreVolume(const Volume& volume) {
        const PreparedVolume prepared = PrepareVolume(m_source, m_image, volume);
        const VolumeKind& kind = prepared.kind;
        if (kind.name.empty()) {
            Note(volume, GuideStringId::PartitionUnknown, GuideStringId::SourceUnknown, "");
            return;
        }
        const std::vector<ByteRange> structures =
            TablesAtFixedPlaces(m_source, volume.offset, kind, prepared.start);
        // This comes before the library opens the volume, so that the tables are fetched in sorted
        // runs and not in whatever order the library asks for them.
        ReadInDiskOrder(structures);
        const TskFileSystem fileSystem = OpenFileSystem(m_image, volume, kind, false);
        if (!fileSystem) {
            // A volume that does not open adds nothing to m_files, though the tables read just
            // above have already gone through the job.
            Note(volume, GuideStringId::PartitionUnreadable, GuideStringId::SourceUnreadable,
                 kind.name);
            return;
        }
        // Tables found only once the file system is open: NTFS's $MFT.
        const std::vector<ByteRange> opened = TablesOfOpenFileSystem(*fileSystem);
        ReadInDiskOrder(opened);
        // The tables count as part of the files to copy, since without them the copied contents
        // could not be found again.
        m_files.insert(m_files.end(), structures.begin(), structures.end());
        m_files.insert(m_files.end(), opened.begin(), opened.end());
        const std::vector<ByteRange> extents = VolumeExtents(*fileSystem);
        m_files.insert(m_files.end(), extents.begin(), extents.end());
        Note(volume, GuideStringId::PartitionRead, GuideStringId::SourceRead, kind.name);
    }

    // Sorting and joining happen for each call alone, so the order of the calls still decides
    // which tables come first.
    void ReadInDiskOrder(const std::vector<ByteRange>& ranges) {
        for (const ByteRange& range : UniteRanges(ranges, SeekWorth))
            ReadPart(range);
    }

    // Reads a range through the job, for what reading it rescues.
    void ReadPart(ByteRange range) {
        const std::int64_t end = std::min(range.End(), m_source.Length());
        std::vector<std::byte> buffer;
        for (std::int64_t at = std::max<std::int64_t>(range.start, 0); at < end;) {
            // The last piece shrinks to what is left, so a range of 2.5 MiB is read as 1, 1 and
            // 0.5 MiB and never past its end.
            buffer.resize(static_cast<std::size_t>(std::min(StructureReadSize, end - at)));
            // The bytes themselves are not used here, and a failed read gives up the rest of this
            // range.
            if (!m_source.Read(at, buffer))
                return;
            at += static_cast<std::int64_t>(buffer.size());
        }
    }

    void Note(const Volume& volume, int partitionText, int sourceText, const std::string& kind) {
        // Partition number 0 marks the source taken as a whole, whose note needs neither a number
        // nor a position.
        if (volume.partition == 0) {
            m_survey.notes.push_back({sourceText, "", "", kind});
            return;
        }
        // The position is shown counting from 1, so a volume at offset 0 is reported at 1.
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
    // The image keeps using backedUp for its reads, so it is declared after it: locals are
    // destroyed in reverse order, which closes the image first.
    TskImage image = OpenReadsImage(backedUp, SectorSize);
    // Without an image the survey holds this one note and no files.
    if (!image) {
        survey.notes.push_back({GuideStringId::SourceUnknown, "", "", ""});
        return survey;
    }
    Exploration(backedUp, *image, survey).Run();
    return survey;
}
