/*
 * Opens a rescued image through The Sleuth Kit, lists its folders and copies files out, weighing
 * each entry against the ranges that were not rescued. Open builds one FileAssessor for each
 * volume that has a file system and keeps it at the volume's own index, so List, ReadContent and
 * LinkTarget can look both up with the same number. That number must be below the size of
 * Volumes(), as the assessors are indexed without a check. Addresses for ReadContent and
 * LinkTarget come from the entries List returns, and a walk starts at RootOf.
 */
#include "filesystems/ImageFiles.h"

#include "filesystems/DeletedEntries.h"
#include "filesystems/FileAssessor.h"
#include "filesystems/ImageVolumes.h"
#include "filesystems/OpenedImage.h"
#include "filesystems/TskHandles.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

namespace {

// Pieces a file is read in: past The Sleuth Kit's own cache, large enough for the disk.
constexpr std::size_t ReadPiece = 1 << 20;

// Metadata outranks the name when deciding on a folder: a name listed as a folder whose metadata
// says regular file comes out as File. The name's type decides that question only where there is
// no metadata. For links and regular files either source is enough.
ImageEntryType TypeOf(const TSK_FS_FILE& file, const TSK_FS_NAME& name) {
    const auto type = file.meta != nullptr ? file.meta->type : TSK_FS_META_TYPE_UNDEF;
    if (file.meta != nullptr ? TSK_FS_IS_DIR_META(type) : TSK_FS_IS_DIR_NAME(name.type))
        return ImageEntryType::Folder;
    if (type == TSK_FS_META_TYPE_LNK || name.type == TSK_FS_NAME_TYPE_LNK)
        return ImageEntryType::Link;
    // Without metadata, everything that is neither a folder nor a link by name counts as a file,
    // so Other is reached only with metadata present.
    if (type == TSK_FS_META_TYPE_REG || name.type == TSK_FS_NAME_TYPE_REG || file.meta == nullptr)
        return ImageEntryType::File;
    return ImageEntryType::Other; // devices, FIFOs, sockets: nothing to copy out
}

// Names that stand for no file of the user's: the file system's own, the orphan folder, and
// the FAT volume label, which The Sleuth Kit lists as a file of the root folder named with a
// suffix of its own.
bool IsNoFileOfTheUser(const TSK_FS_INFO& fileSystem, const TSK_FS_NAME& name, TSK_INUM_T folder) {
    // The library gives its orphan folder the last metadata address of the file system, so the
    // address identifies it whatever it is called.
    if (IsFileSystemsOwnName(fileSystem, name, folder) || name.meta_addr == fileSystem.last_inum)
        return true;
    // The suffix counts only in a FAT root folder; a file named that way in a subfolder stays
    // listed.
    return TSK_FS_TYPE_ISFAT(fileSystem.ftype) && folder == fileSystem.root_inum &&
           std::string_view(name.name).ends_with("(Volume Label Entry)");
}

// The entry a listed name points to. The library gives none to a deleted name whose
// entry's number of uses moved on; that entry may still be the deleted file's.
TskFile OpenEntry(FileAssessor& assessor, const TSK_FS_INFO& fileSystem, TSK_FS_DIR& folder,
                  std::size_t index, bool deleted) {
    TskFile file = assessor.OpenListed(folder, index);
    // A name in use keeps whatever the library gave, even nothing. Only a deleted name without
    // metadata goes on to the second attempt by address.
    if (!deleted || (file && file->meta != nullptr))
        return file;
    const TSK_FS_NAME& name = *tsk_fs_dir_get_name(&folder, index);
    file = assessor.Open(name.meta_addr);
    // The address may since have been given to another file, so the entry is kept only if it still
    // matches the deleted name. List handles the empty result as an entry without a file.
    if (file && (file->meta == nullptr || !StillTheDeletedFile(fileSystem, *file, name)))
        file.reset();
    return file;
}

} // namespace

// Members are destroyed in reverse order, so the assessors go before the image whose file systems
// they were built on. Keep image declared first.
struct ImageFiles::Opened {
    std::unique_ptr<OpenedImage> image;
    std::vector<std::unique_ptr<FileAssessor>> assessors; // null where a volume has no file system
};

ImageFiles::ImageFiles(std::unique_ptr<Opened> opened) : m_opened(std::move(opened)) {}

// Defined here because destroying the unique_ptr needs Opened as a complete type, which the header
// only declares.
ImageFiles::~ImageFiles() = default;

std::unique_ptr<ImageFiles> ImageFiles::Open(const std::string& imagePath,
                                             std::span<const ByteRange> lost) {
    auto opened = std::make_unique<Opened>();
    opened->image = OpenedImage::Open(imagePath, lost);
    if (!opened->image)
        return nullptr;
    // A volume without a file system still gets a null entry, which keeps the assessors in step
    // with the volumes' indexes.
    for (std::size_t volume = 0; volume < opened->image->Volumes().size(); ++volume) {
        TSK_FS_INFO* fileSystem = opened->image->FileSystem(volume);
        opened->assessors.push_back(
            fileSystem != nullptr
                ? std::make_unique<FileAssessor>(*fileSystem, opened->image->StillLost())
                : nullptr);
    }
    return std::unique_ptr<ImageFiles>(new ImageFiles(std::move(opened)));
}

const std::vector<Volume>& ImageFiles::Volumes() const {
    return m_opened->image->Volumes();
}

// Gives 0 for a volume without a file system; List returns nothing for such a volume whatever the
// address.
std::uint64_t ImageFiles::RootOf(std::size_t volume) const {
    const TSK_FS_INFO* fileSystem = m_opened->image->FileSystem(volume);
    return fileSystem != nullptr ? fileSystem->root_inum : 0;
}

std::optional<std::vector<ImageEntry>> ImageFiles::List(std::size_t volume, std::uint64_t folder) {
    TSK_FS_INFO* fileSystem = m_opened->image->FileSystem(volume);
    if (fileSystem == nullptr)
        return std::nullopt;
    FileAssessor& assessor = *m_opened->assessors[volume];
    const TskDirectory opened = assessor.OpenFolder(folder);
    if (!opened)
        return std::nullopt;
    // Taken from the folder's own metadata, since whether a name counts as deleted also depends on
    // the folder that holds it.
    const bool deletedFolder = opened->fs_file != nullptr && opened->fs_file->meta != nullptr &&
                               (opened->fs_file->meta->flags & TSK_FS_META_FLAG_UNALLOC) != 0;
    std::vector<ImageEntry> entries;
    std::vector<ImageEntry> deleted;
    const std::size_t count = tsk_fs_dir_getsize(opened.get());
    for (std::size_t index = 0; index < count; ++index) {
        const TSK_FS_NAME* name = tsk_fs_dir_get_name(opened.get(), index);
        if (name == nullptr || name->name == nullptr || IsFolderLink(*name, folder) ||
            IsNoFileOfTheUser(*fileSystem, *name, folder))
            continue;
        ImageEntry entry;
        entry.name = m_opened->image->Records(volume).NameOf(*name);
        entry.address = name->meta_addr;
        entry.deleted = IsDeletedName(*name, deletedFolder);
        const TskFile file = OpenEntry(assessor, *fileSystem, *opened, index, entry.deleted);
        // With no file opened, only the name's type is left to go by, and whatever is not a folder
        // counts as a file.
        entry.type =
            file ? TypeOf(*file, *name)
                 : (TSK_FS_IS_DIR_NAME(name->type) ? ImageEntryType::Folder : ImageEntryType::File);
        const bool isFolder = entry.type == ImageEntryType::Folder;
        const FileDamage damage = assessor.Assess(file.get(), name->meta_addr, isFolder, false);
        entry.size = std::max<std::int64_t>(damage.size, 0);
        entry.bytesLost = damage.bytesLost;
        entry.state = StateOf(damage);
        entry.sizeImpossible = damage.sizeImpossible;
        // A deleted file's old place may be fully rescued and yet no longer hold its content. Such
        // an entry becomes Unknown, or it would pass for intact.
        if (entry.deleted && entry.state != ImageEntryState::Unknown &&
            (!file || !DeletedContentRecoverable(*fileSystem, *file))) {
            entry.state = ImageEntryState::Unknown;
            entry.bytesLost = -1;
        }
        if (file && file->meta != nullptr) {
            entry.modified = file->meta->mtime;
            entry.modifiedNanoseconds = file->meta->mtime_nano;
        }
        (entry.deleted ? deleted : entries).push_back(std::move(entry));
    }
    // A folder's old copy of a name still in use (NTFS keeps them in its index) is no
    // deleted file.
    std::set<std::pair<std::uint64_t, std::string>> inUse;
    // Address and name are compared together: a deleted name equal to one in use but with another
    // address is a different file and stays in the list.
    for (const ImageEntry& entry : entries)
        inUse.emplace(entry.address, entry.name);
    for (ImageEntry& entry : deleted)
        if (!inUse.contains({entry.address, entry.name}))
            entries.push_back(std::move(entry));
    // These records have no metadata address to open, so they carry NotLoaded and the size they
    // claim.
    for (const DiscRecords::Dropped& dropped : m_opened->image->Records(volume).DroppedIn(folder)) {
        ImageEntry entry;
        entry.name = dropped.name;
        entry.address = ImageEntry::NotLoaded;
        entry.size = dropped.size;
        entry.state = ImageEntryState::Unknown;
        entry.bytesLost = -1;
        entry.sizeImpossible = dropped.size > BytesHeld(*fileSystem);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ImageFiles::ReadContent(std::size_t volume, std::uint64_t address, const Sink& sink,
                             std::vector<ByteRange>& lostInFile) {
    // Cleared before the first check, so an early failure leaves no ranges of a previous file
    // behind. A failure while reading leaves this file's ranges in place.
    lostInFile.clear();
    TSK_FS_INFO* fileSystem = m_opened->image->FileSystem(volume);
    if (fileSystem == nullptr)
        return false;
    FileAssessor& assessor = *m_opened->assessors[volume];
    const TskFile file = assessor.Open(address);
    if (!file || file->meta == nullptr)
        return false;
    if (StateOf(assessor.Assess(file.get(), address, false, false)) == ImageEntryState::Unknown)
        return false;
    lostInFile = assessor.LostInContent(*file);
    const std::int64_t size = file->meta->size;
    // No larger than the file itself. An empty file needs no buffer, skips the loop and succeeds
    // without a call to sink.
    std::vector<std::byte> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(size, ReadPiece)));
    std::size_t lostIndex = 0;
    for (std::int64_t offset = 0; offset < size;) {
        // A file of 2,621,440 bytes is read as two pieces of 1,048,576 bytes and one of 524,288.
        const auto length =
            static_cast<std::size_t>(std::min<std::int64_t>(size - offset, ReadPiece));
        const ssize_t got =
            tsk_fs_file_read(file.get(), offset, reinterpret_cast<char*>(buffer.data()), length,
                             TSK_FS_FILE_READ_FLAG_NONE);
        tsk_error_reset();
        // A short read counts as a failure like an error does. The sink may already have received
        // earlier pieces, so its output is then incomplete.
        if (got != static_cast<ssize_t>(length))
            return false;
        // What was not rescued may hold anything (an old destination's bytes): zeros.
        const std::int64_t end = offset + static_cast<std::int64_t>(length);
        // Relies on the ranges being in rising order, as lostIndex only moves forward. A range of
        // 100,000 bytes from 1,000,000 clears the first piece from 1,000,000 to its end at
        // 1,048,576; the break keeps the index on it, and the second piece clears its first 51,424
        // bytes.
        while (lostIndex < lostInFile.size() && lostInFile[lostIndex].start < end) {
            const ByteRange& piece = lostInFile[lostIndex];
            const std::int64_t from = std::max(piece.start, offset);
            const std::int64_t to = std::min(piece.start + piece.length, end);
            std::fill(buffer.begin() + (from - offset), buffer.begin() + (to - offset),
                      std::byte{0});
            if (piece.start + piece.length > end)
                break;
            ++lostIndex;
        }
        if (!sink(std::span(buffer.data(), length)))
            return false;
        offset = end;
    }
    return true;
}

std::optional<std::string> ImageFiles::LinkTarget(std::size_t volume, std::uint64_t address) {
    TSK_FS_INFO* fileSystem = m_opened->image->FileSystem(volume);
    if (fileSystem == nullptr)
        return std::nullopt;
    const TskFile file = m_opened->assessors[volume]->Open(address);
    if (!file || file->meta == nullptr || file->meta->link == nullptr)
        return std::nullopt;
    // Copied into a string, because the metadata holding the text is freed with file on return.
    return std::string(file->meta->link);
}

// Lost metadata outranks the byte count: with metadataLost set, a bytesLost of 0 still gives
// Unknown and not Intact.
ImageEntryState StateOf(const FileDamage& damage) {
    if (damage.metadataLost || damage.bytesLost < 0)
        return ImageEntryState::Unknown;
    return damage.bytesLost > 0 ? ImageEntryState::Damaged : ImageEntryState::Intact;
}
