#include "filesystems/VolumeOpening.h"

#include "filesystems/BackupLocations.h"
#include "filesystems/ReadsImage.h"

namespace {

// A boot record whose first copy cannot be read: each place a backup may lie is tried, and
// the first that names a file system stands in for it from then on.
VolumeKind RecogniseFromBackup(BackedUpReads& reads, const Volume& volume,
                               std::vector<std::byte>& start) {
    if (reads.Unreadable({volume.offset, VolumeKindBytes}).empty())
        return {};
    for (const BackupCopy& copy : BootRecordBackups(volume.offset, volume.length)) {
        std::vector<std::byte> trial = start;
        const auto at = static_cast<std::size_t>(copy.primary.start - volume.offset);
        const std::span<std::byte> part =
            std::span(trial).subspan(at, static_cast<std::size_t>(copy.primary.length));
        if (!reads.Read(copy.backup, part))
            return {};
        const VolumeKind kind = RecogniseVolume(trial);
        if (!kind.name.empty()) {
            reads.Add(copy);
            start = std::move(trial);
            return kind;
        }
    }
    return {};
}

TskFileSystem OpenAs(TSK_IMG_INFO& image, const Volume& volume, TSK_FS_TYPE_ENUM type) {
    TskFileSystem fileSystem(tsk_fs_open_img(&image, volume.offset, type));
    tsk_error_reset();
    if (fileSystem && fileSystem->block_size == 0)
        fileSystem.reset();
    return fileSystem;
}

} // namespace

PreparedVolume PrepareVolume(BackedUpReads& reads, TSK_IMG_INFO& image, const Volume& volume) {
    PreparedVolume prepared{{}, std::vector<std::byte>(VolumeKindBytes)};
    reads.Read(volume.offset, prepared.start);
    prepared.kind = RecogniseVolume(prepared.start);
    if (prepared.kind.name.empty())
        prepared.kind = RecogniseFromBackup(reads, volume, prepared.start);
    for (const BackupCopy& copy : StructureBackups(prepared.kind, volume.offset, prepared.start))
        reads.Add(copy);
    // The library may hold the volume's first bytes as they read before a backup stood in.
    ForgetReads(image);
    return prepared;
}

TskFileSystem OpenFileSystem(TSK_IMG_INFO& image, const Volume& volume, const VolumeKind& kind,
                             bool furtherKinds) {
    if (!kind.name.empty())
        return OpenAs(image, volume, kind.type);
    if (!furtherKinds)
        return nullptr;
    for (const TSK_FS_TYPE_ENUM type : {TSK_FS_TYPE_ISO9660_DETECT, TSK_FS_TYPE_HFS_DETECT}) {
        if (TskFileSystem fileSystem = OpenAs(image, volume, type))
            return fileSystem;
    }
    return nullptr;
}
