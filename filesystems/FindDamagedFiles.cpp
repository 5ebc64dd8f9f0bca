#include "filesystems/FindDamagedFiles.h"

#include "filesystems/FileSystemWalk.h"
#include "filesystems/MetadataBlocks.h"
#include "filesystems/OpenedImage.h"
#include "filesystems/SaturatingMath.h"
#include "filesystems/ScanBudget.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

class Scan {
public:
    Scan(OpenedImage& image, ScanBudget& budget, DamageReport& report)
        : m_image(image), m_budget(budget), m_report(report) {}

    void Run() {
        m_report.volumes = m_image.Volumes();
        for (const ByteRange& table : m_image.PartitionTables())
            ReportTable(table.start, table.length);
        const auto count = static_cast<std::int32_t>(m_report.volumes.size());
        for (std::int32_t index = 0; index < count && !m_budget.Stopped(); ++index) {
            m_budget.StartVolume(index, count);
            ReadVolume(index);
        }
        m_report.outcome = Outcome();
    }

private:
    void ReportTable(std::int64_t offset, std::int64_t length) {
        const std::int64_t bytesLost = m_image.Lost().LostIn(offset, length);
        if (bytesLost > 0) {
            m_budget.AddStructure({EntryKind::PartitionTable, -1, {}, offset, length, bytesLost});
        }
    }

    void ReadVolume(std::int32_t index) {
        Volume& volume = m_report.volumes[static_cast<std::size_t>(index)];
        TSK_FS_INFO* fileSystem = m_image.FileSystem(static_cast<std::size_t>(index));
        if (fileSystem == nullptr)
            return;
        const LostRanges& lost = m_image.Lost();
        // The file system may reach past its partition or the image's end.
        const std::int64_t extent =
            SaturatingProduct(fileSystem->last_block + 1, fileSystem->block_size);
        volume.bytesLost = std::max(volume.bytesLost, lost.LostIn(volume.offset, extent));
        if (volume.bytesLost == 0) {
            volume.state = VolumeState::Skipped;
            return;
        }
        if (m_image.HasUdf(static_cast<std::size_t>(index)) &&
            volume.fileSystem == FileSystemKind::Iso9660) {
            m_budget.MarkPartial(PartialUdfNotRead);
        }
        // Files are weighed against what still cannot be read once the backups stand in;
        // the tables' own lost blocks are reported as the image holds them.
        FileSystemWalk walk(*fileSystem, m_image.Records(static_cast<std::size_t>(index)), lost,
                            m_image.StillLost(), index, m_budget);
        walk.Run();
        const LostRanges listed(walk.Listed());
        for (const ByteRange& span :
             LostMetadataSpans(*fileSystem, lost, m_image.Tables(static_cast<std::size_t>(index)),
                               listed, m_budget)) {
            if (!m_budget.AddStructure({EntryKind::MetadataBlocks,
                                        index,
                                        {},
                                        span.start,
                                        span.length,
                                        lost.LostIn(span.start, span.length)})) {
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

    OpenedImage& m_image;
    ScanBudget& m_budget;
    DamageReport& m_report;
};

} // namespace

DamageReport FindDamagedFiles(const std::string& imagePath, std::span<const ByteRange> lost,
                              const ScanLimits& limits, const ProgressCallback& progress) {
    DamageReport report;
    try {
        const std::unique_ptr<OpenedImage> image = OpenedImage::Open(imagePath, lost);
        if (!image) {
            report.outcome = ScanOutcome::ImageUnreadable;
            return report;
        }
        ScanBudget budget(limits, progress, report);
        Scan(*image, budget, report).Run();
    } catch (const std::bad_alloc&) {
        report.partialReasons |= PartialOutOfMemory;
    }
    return report;
}
