/*
 * Places NTFS records in the image to tell whether they are lost. Open takes the record size from
 * the boot sector and the runs from the $MFT's data attribute, and gives null if either is not to
 * be had. EntryLost then turns a record number into a byte window of that data and counts the lost
 * bytes in it.
 */
#include "filesystems/NtfsRecordLocator.h"

#include "filesystems/AttributeLoss.h"
#include "filesystems/TskHandles.h"

#include <array>
#include <limits>

namespace {

// The boot sector gives the record size as clusters when positive, else as 2^-n bytes.
std::int64_t RecordSize(TSK_FS_INFO& fileSystem) {
    std::array<char, 512> boot{};
    if (tsk_fs_read(&fileSystem, 0, boot.data(), boot.size()) !=
        static_cast<ssize_t>(boot.size())) {
        return 0;
    }
    // The sign matters: 0xF6 reads as -10, which gives 1 << 10 = 1024 bytes, while 2 means two
    // clusters.
    const auto clustersPerRecord = static_cast<std::int8_t>(boot[0x40]);
    if (clustersPerRecord > 0) {
        return static_cast<std::int64_t>(clustersPerRecord) * fileSystem.block_size;
    }
    if (clustersPerRecord < -31 || clustersPerRecord == 0) {
        return 0;
    }
    return std::int64_t{1} << -clustersPerRecord;
}

} // namespace

std::unique_ptr<MetadataLocator> NtfsRecordLocator::Open(TSK_FS_INFO& fileSystem,
                                                         const LostRanges& lost) {
    const std::int64_t recordSize = RecordSize(fileSystem);
    // Address 0 is the $MFT's own record.
    TskFile mft(tsk_fs_file_open_meta(&fileSystem, nullptr, 0));
    if (recordSize <= 0 || !mft) {
        tsk_error_reset();
        return nullptr;
    }
    const TSK_FS_ATTR* data =
        tsk_fs_file_attr_get_type(mft.get(), TSK_FS_ATTR_TYPE_NTFS_DATA, 0, 0);
    if (data == nullptr) {
        tsk_error_reset();
        return nullptr;
    }
    const BlockGeometry geometry{fileSystem.offset, fileSystem.block_size};
    return std::unique_ptr<MetadataLocator>(
        new NtfsRecordLocator(RunsOf(*data), geometry, recordSize, lost));
}

// lost is kept by reference and must outlive the locator.
NtfsRecordLocator::NtfsRecordLocator(std::vector<DataRun> mftRuns, BlockGeometry geometry,
                                     std::int64_t recordSize, const LostRanges& lost)
    : m_mftRuns(std::move(mftRuns)), m_geometry(geometry), m_recordSize(recordSize), m_lost(lost) {}

bool NtfsRecordLocator::EntryLost(TSK_INUM_T address) {
    // Keeps the product below within 64 bits; a number beyond that is reported as not lost.
    if (address >
        static_cast<TSK_INUM_T>(std::numeric_limits<std::int64_t>::max() / m_recordSize)) {
        return false;
    }
    const ByteRange record{static_cast<std::int64_t>(address) * m_recordSize, m_recordSize};
    return LostBytesInWindow(m_mftRuns, m_geometry, m_lost, record, LossUnit::Exact()) > 0;
}
