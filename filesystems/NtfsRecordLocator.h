#pragma once

#include "filesystems/DataRuns.h"
#include "filesystems/MetadataLocator.h"

#include <cstdint>
#include <vector>

// MFT records: record n is bytes [n × record size, (n + 1) × record size) of the $MFT
// file's data, wherever its runs put them.
class NtfsRecordLocator final : public MetadataLocator {
public:
    static std::unique_ptr<MetadataLocator> Open(TSK_FS_INFO& fileSystem, const LostRanges& lost);

    bool EntryLost(TSK_INUM_T address) override;

private:
    NtfsRecordLocator(std::vector<DataRun> mftRuns, BlockGeometry geometry, std::int64_t recordSize,
                      const LostRanges& lost);

    std::vector<DataRun> m_mftRuns;
    BlockGeometry m_geometry;
    std::int64_t m_recordSize;
    const LostRanges& m_lost;
};
