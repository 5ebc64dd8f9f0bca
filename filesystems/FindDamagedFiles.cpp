#include "filesystems/FindDamagedFiles.h"

#include "filesystems/FileSystemWalk.h"
#include "filesystems/ImageVolumes.h"
#include "filesystems/LostRanges.h"
#include "filesystems/MetadataBlocks.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/ScanBudget.h"
#include "filesystems/TskHandles.h"
#include "filesystems/UdfProbe.h"

#include <limits>
#include <new>
#include <vector>

namespace {

class Scan {
public:
    Scan(TSK_IMG_INFO& image, const LostRanges& lost, ScanBudget& budget, DamageReport& report)
        : m_image(image), m_lost(lost), m_budget(budget), m_report(report) {}

    void Run() {
        FindVolumes();
        const auto count = static_cast<std::int32_t>(m_report.volumes.size());
        for (std::int32_t index = 0; index < count && !m_budget.Stopped(); ++index) {
            m_budget.StartVolume(index, count);
            ReadVolume(index);
        }
        m_report.outcome = Outcome();
    }

private:
    void FindVolumes() {
        std::vector<ByteRange> tables;
        m_report.volumes = VolumesOf(m_image, &tables);
        for (const ByteRange& table : tables)
            ReportTable(table.start, table.length);
    }

    void ReportTable(std::int64_t offset, std::int64_t length) {
        const std::int64_t bytesLost = m_lost.LostIn(offset, length);
        if (bytesLost > 0) {
            m_budget.AddStructure({EntryKind::PartitionTable, -1, {}, offset, length, bytesLost});
        }
    }

    void ReadVolume(std::int32_t index) {
        Volume& volume = m_report.volumes[static_cast<std::size_t>(index)];
        volume.bytesLost = m_lost.LostIn(volume.offset, volume.length);
        TskFileSystem fileSystem(tsk_fs_open_img(&m_image, volume.offset, TSK_FS_TYPE_DETECT));
        tsk_error_reset();
        const bool udf = HasUdf(m_image, volume.offset);
        if (!fileSystem) {
            volume.fileSystem = udf ? FileSystemKind::Udf : FileSystemKind::None;
            volume.state = udf ? VolumeState::NotSupported : VolumeState::NoFileSystem;
            return;
        }
        volume.fileSystem = KindOf(fileSystem->ftype);
        // A wrong position would name the wrong files.
        if (!HasPlainBlocks(*fileSystem)) {
            volume.state = VolumeState::NotSupported;
            return;
        }
        // The file system may reach past its partition or the image's end.
        const std::int64_t extent =
            SaturatingProduct(fileSystem->last_block + 1, fileSystem->block_size);
        volume.bytesLost = std::max(volume.bytesLost, m_lost.LostIn(volume.offset, extent));
        if (volume.bytesLost == 0) {
            volume.state = VolumeState::Skipped;
            return;
        }
        volume.state = VolumeState::Read;
        if (udf && volume.fileSystem == FileSystemKind::Iso9660) {
            m_budget.MarkPartial(PartialUdfNotRead);
        }
        FileSystemWalk walk(*fileSystem, m_lost, index, m_budget);
        walk.Run();
        const LostRanges listed(walk.Listed());
        for (const ByteRange& span : LostMetadataSpans(*fileSystem, m_lost, listed, m_budget)) {
            if (!m_budget.AddStructure({EntryKind::MetadataBlocks,
                                        index,
                                        {},
                                        span.start,
                                        span.length,
                                        m_lost.LostIn(span.start, span.length)})) {
                break;
            }
        }
    }

    ScanOutcome Outcome() const {
        bool unsupported = false;
        for (const Volume& volume : m_report.volumes) {
            if (volume.state == VolumeState::Read || volume.state == VolumeState::Skipped) {
                return ScanOutcome::Done;
            }
            unsupported = unsupported || volume.state == VolumeState::NotSupported;
        }
        return unsupported ? ScanOutcome::NotSupported : ScanOutcome::NoFileSystem;
    }

    TSK_IMG_INFO& m_image;
    const LostRanges& m_lost;
    ScanBudget& m_budget;
    DamageReport& m_report;
};

} // namespace

DamageReport FindDamagedFiles(const std::string& imagePath, std::span<const ByteRange> lost,
                              const ScanLimits& limits, const ProgressCallback& progress) {
    DamageReport report;
    try {
        TskImage image(tsk_img_open_utf8_sing(imagePath.c_str(), TSK_IMG_TYPE_RAW, 0));
        tsk_error_reset();
        // Without a known size (a pipe, say) nothing can be placed in the image.
        if (!image || image->size < 0) {
            report.outcome = ScanOutcome::ImageUnreadable;
            return report;
        }
        // What the image does not hold cannot have been rescued.
        std::vector<ByteRange> ranges(lost.begin(), lost.end());
        ranges.push_back({image->size, std::numeric_limits<std::int64_t>::max() - image->size});
        const LostRanges lostRanges(ranges);
        ScanBudget budget(limits, progress, report);
        Scan(*image, lostRanges, budget, report).Run();
    } catch (const std::bad_alloc&) {
        report.partialReasons |= PartialOutOfMemory;
    }
    return report;
}
