#pragma once

#include "filesystems/BackedUpReads.h"
#include "filesystems/DiscRecords.h"
#include "filesystems/ImageVolumes.h"
#include "filesystems/LostRanges.h"
#include "filesystems/TskHandles.h"
#include "filesystems/Volume.h"
#include "filesystems/VolumeKind.h"
#include "filesystems/VolumeOpening.h"
#include "platform/FileDescriptor.h"
#include "rescuemap/ByteRange.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

// A rescued image opened for reading its file systems, weighed against the ranges its rescue
// map says were not rescued. The Sleuth Kit reads it as files first reads a source: where a
// first copy of a table was not rescued and the file system keeps a backup that was (FAT's
// second table, NTFS's $MFTMirr, ext's backup descriptors, the boot record's backups), the
// backup stands in for it. Nothing is ever written to the image.
class OpenedImage {
public:
    // Null when the image cannot be opened or its size is not known (a pipe, say).
    static std::unique_ptr<OpenedImage> Open(const std::string& imagePath,
                                             std::span<const ByteRange> lost);
    ~OpenedImage();
    OpenedImage(const OpenedImage&) = delete;
    OpenedImage& operator=(const OpenedImage&) = delete;

    TSK_IMG_INFO& Image() { return *m_image; }
    // Every volume with what was found in it: state Read where its file system opened.
    const std::vector<Volume>& Volumes() const { return m_layout.volumes; }
    // Where the partition tables lie.
    const std::vector<ByteRange>& PartitionTables() const { return m_layout.tables; }
    // The open file system of a volume; null where none reads.
    TSK_FS_INFO* FileSystem(std::size_t volume) const { return m_fileSystems.at(volume).get(); }
    // Where the file system of a volume keeps its own tables, as far as their places are known
    // (see KnownStructures.h); image ranges.
    const std::vector<ByteRange>& Tables(std::size_t volume) const { return m_tables.at(volume); }
    // What the library leaves out of a disc's folders: Rock Ridge names, dropped records.
    const DiscRecords& Records(std::size_t volume) const { return *m_records.at(volume); }
    // True when the volume also carries UDF (a DVD, say): files only there are not seen.
    bool HasUdf(std::size_t volume) const { return m_udf.at(volume); }

    // What the map says was not rescued, and everything past the image's end.
    const LostRanges& Lost() const { return m_lost; }
    // Of those, what no backup the file systems keep stands in for: what cannot be read.
    const LostRanges& StillLost() const { return m_stillLost; }

private:
    class Reads;
    // fd: the image, open for reading; it is closed with this.
    OpenedImage(int fd, std::int64_t size, std::vector<ByteRange> lost);
    void OpenVolumes();
    // Where a volume says which of its clusters are in use (FAT's tables, exFAT's bitmap).
    std::vector<ByteRange> AllocationTables(const Volume& volume, const PreparedVolume& prepared);

    UniqueFd m_file;
    LostRanges m_lost;
    std::unique_ptr<Reads> m_reads;
    BackedUpReads m_backedUp;
    TskImage m_image; // the raw image through the backups
    PartitionLayout m_layout;
    std::vector<TskFileSystem> m_fileSystems;
    std::vector<std::vector<ByteRange>> m_tables;
    std::vector<std::unique_ptr<DiscRecords>> m_records;
    std::vector<bool> m_udf;
    LostRanges m_stillLost;
};
