#pragma once

#include "filesystems/DiscRecords.h"
#include "filesystems/FileAssessor.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/LostRanges.h"
#include "filesystems/ScanBudget.h"
#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tsk/libtsk.h>
#include <vector>

// Walks one file system's directory tree from its root and lists, through the budget,
// every file whose content or metadata overlaps a lost range, and every directory and
// system file that does. Files and folders are weighed against what still cannot be read
// once the backups stand in (stillLost); the file system's own files against what the
// image lost of them (lost), so that a lost first copy is named though its backup serves. Only
// allocated names are followed; each directory is read once (against loops and hard-linked
// directories), and never deeper than the depth limit.
class FileSystemWalk {
public:
    // records: what the library leaves out of the file system's folders (its disc names).
    FileSystemWalk(TSK_FS_INFO& fileSystem, const DiscRecords& records, const LostRanges& lost,
                   const LostRanges& stillLost, std::int32_t volume, ScanBudget& budget);

    void Run();

    // Where the listed directories and system files lie in the image, so that their
    // blocks are not reported a second time as bare table blocks.
    const std::vector<ByteRange>& Listed() const { return m_listed; }

private:
    struct Directory {
        TSK_INUM_T address = 0;
        std::string path; // "" for the root, so that its names read "/name"
        std::int32_t depth = 0;
        bool system = false; // kept by the file system for itself, and so is all inside it
        bool listed = false; // already in the report as damaged
    };

    void ReadDirectory(const Directory& directory);
    void VisitName(TSK_FS_DIR& directory, std::size_t index, const Directory& parent);
    void Enqueue(Directory directory);
    bool IsSystemName(const TSK_FS_NAME& name, const Directory& parent) const;
    void Report(EntryKind kind, const std::string& path, const FileDamage& damage);

    TSK_FS_INFO& m_fileSystem;
    const DiscRecords& m_records;
    const LostRanges& m_lost;
    const LostRanges& m_stillLost;
    std::int32_t m_volume;
    ScanBudget& m_budget;
    // Made when the walk runs: of the user's files, of the file system's own.
    std::optional<FileAssessor> m_assessor;
    std::optional<FileAssessor> m_systemAssessor;
    std::vector<Directory> m_pending;
    FolderVisits m_visits;
    std::vector<ByteRange> m_listed;
};
