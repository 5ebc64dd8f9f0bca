#pragma once

#include "filesystems/Volume.h"
#include "rescuemap/ByteRange.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FileDamage;

enum class ImageEntryType { File, Folder, Link, Other };

// What the rescue map says of an entry: every byte of it rescued, some lost, or its own
// metadata lost (what it holds, or where, is not known).
enum class ImageEntryState { Intact, Damaged, Unknown };

struct ImageEntry {
    std::string name; // as the file system stores it (UTF-8 from The Sleuth Kit)
    ImageEntryType type = ImageEntryType::File;
    std::int64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970 (UTC); 0 when not known
    std::uint32_t modifiedNanoseconds = 0;
    ImageEntryState state = ImageEntryState::Intact;
    std::int64_t bytesLost = 0; // -1 when not known
    // The entry's metadata address in its file system; NotLoaded for a record of a disc's
    // folder the library would not read (a size it does not believe): its state is unknown.
    std::uint64_t address = 0;
    static constexpr std::uint64_t NotLoaded = UINT64_MAX;
    // It claims more bytes than its file system holds (its size is then what it claims):
    // its state is unknown.
    bool sizeImpossible = false;
    // A name the file system keeps of a deleted file (see DeletedEntries.h). Its state is
    // unknown where its content cannot be recovered; otherwise it is weighed like any file.
    bool deleted = false;
};

// A folder whose entries can be listed: not a deleted folder whose place holds other data.
inline bool Browsable(const ImageEntry& entry) {
    return entry.type == ImageEntryType::Folder &&
           !(entry.deleted && entry.state == ImageEntryState::Unknown);
}

// The file systems of a rescued image, opened for looking through them and reading files
// out, weighed against the ranges its rescue map says were not rescued. One caller at a
// time. Nothing is ever written to the image.
class ImageFiles {
public:
    // Null when the image cannot be opened as one.
    static std::unique_ptr<ImageFiles> Open(const std::string& imagePath,
                                            std::span<const ByteRange> lost);
    ~ImageFiles();
    ImageFiles(const ImageFiles&) = delete;
    ImageFiles& operator=(const ImageFiles&) = delete;

    // Every volume of the image (its partitions, or the image as one); only a volume of
    // state VolumeState::Read has files.
    const std::vector<Volume>& Volumes() const;
    std::uint64_t RootOf(std::size_t volume) const;

    // The entries of a folder, without "." and "..", the file system's own files ($MFT…)
    // and the orphan folder: its names in use, then the names it keeps of deleted files.
    // Nothing when the folder cannot be read.
    std::optional<std::vector<ImageEntry>> List(std::size_t volume, std::uint64_t folder);

    // Reads a file's content from its start, handing it to sink piece by piece, the bytes
    // that were not rescued as zeros; sink returns false to stop. lostInFile receives those
    // ranges as positions within the file. False when the content could not be read whole,
    // and for a file whose state is unknown: what it would give is no file's content.
    using Sink = std::function<bool(std::span<const std::byte>)>;
    bool ReadContent(std::size_t volume, std::uint64_t address, const Sink& sink,
                     std::vector<ByteRange>& lostInFile);

    // What a symbolic link points to; nothing when it cannot be read.
    std::optional<std::string> LinkTarget(std::size_t volume, std::uint64_t address);

private:
    struct Opened;
    explicit ImageFiles(std::unique_ptr<Opened> opened);
    std::unique_ptr<Opened> m_opened;
};

// The state an assessment gives an entry.
ImageEntryState StateOf(const FileDamage& damage);
