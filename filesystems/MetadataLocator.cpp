/*
 * Picks the locator by file system type. Null can also come from a locator's own Open, as when the
 * $MFT cannot be opened, so callers must check.
 */
#include "filesystems/MetadataLocator.h"

#include "filesystems/ExtInodeLocator.h"
#include "filesystems/NtfsRecordLocator.h"

std::unique_ptr<MetadataLocator> MetadataLocator::For(TSK_FS_INFO& fileSystem,
                                                      const LostRanges& lost) {
    if (TSK_FS_TYPE_ISNTFS(fileSystem.ftype)) {
        return NtfsRecordLocator::Open(fileSystem, lost);
    }
    if (TSK_FS_TYPE_ISEXT(fileSystem.ftype)) {
        return ExtInodeLocator::Open(fileSystem, lost);
    }
    return nullptr;
}
