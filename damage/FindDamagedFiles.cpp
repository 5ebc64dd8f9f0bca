#include "damage/FindDamagedFiles.h"

#include "damage/FileSystemWalk.h"
#include "damage/LostRanges.h"
#include "damage/MetadataBlocks.h"
#include "damage/SaturatingMath.h"
#include "damage/ScanBudget.h"
#include "damage/TskHandles.h"
#include "damage/UdfProbe.h"

#include <limits>
#include <new>
#include <vector>

namespace {

FileSystemKind KindOf(TSK_FS_TYPE_ENUM type) {
    switch (type) {
    case TSK_FS_TYPE_FAT12:
        return FileSystemKind::Fat12;
    case TSK_FS_TYPE_FAT16:
        return FileSystemKind::Fat16;
    case TSK_FS_TYPE_FAT32:
        return FileSystemKind::Fat32;
    case TSK_FS_TYPE_EXFAT:
        return FileSystemKind::ExFat;
    case TSK_FS_TYPE_NTFS:
        return FileSystemKind::Ntfs;
    case TSK_FS_TYPE_EXT2:
        return FileSystemKind::Ext2;
    case TSK_FS_TYPE_EXT3:
        return FileSystemKind::Ext3;
    case TSK_FS_TYPE_EXT4:
        return FileSystemKind::Ext4;
    case TSK_FS_TYPE_ISO9660:
        return FileSystemKind::Iso9660;
    case TSK_FS_TYPE_HFS:
        return FileSystemKind::HfsPlus;
    default:
        return FileSystemKind::Other;
    }
}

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
    // Partitions of the partition table, or else the image as one volume.
    void FindVolumes() {
        // A GPT disk also carries a protective DOS table; asked for any kind, the library
        // finds both and drops one without freeing it. Asking for GPT first avoids that.
        TskVolumeSystem table(tsk_vs_open(&m_image, 0, TSK_VS_TYPE_GPT));
        if (!table) {
            table.reset(tsk_vs_open(&m_image, 0, TSK_VS_TYPE_DETECT));
        }
        tsk_error_reset();
        if (!table) {
            m_report.volumes.push_back({0, m_image.size, false});
            return;
        }
        for (const TSK_VS_PART_INFO* part = table->part_list; part != nullptr; part = part->next) {
            const std::int64_t offset = SaturatingProduct(part->start, table->block_size);
            const std::int64_t length = SaturatingProduct(part->len, table->block_size);
            if ((part->flags & TSK_VS_PART_FLAG_ALLOC) != 0) {
                m_report.volumes.push_back({offset, length, true});
            } else if ((part->flags & TSK_VS_PART_FLAG_META) != 0) {
                ReportTable(offset, length);
            }
        }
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
        // Raw CD sectors carry headers around each block; their positions are not plain
        // multiples of the block size, and a wrong position would name the wrong files.
        if (fileSystem->block_size == 0 || fileSystem->block_pre_size != 0 ||
            fileSystem->block_post_size != 0) {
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
