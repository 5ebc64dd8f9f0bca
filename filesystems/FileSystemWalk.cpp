#include "filesystems/FileSystemWalk.h"

#include "filesystems/ImageVolumes.h"
#include "filesystems/TskHandles.h"

#include <utility>

FileSystemWalk::FileSystemWalk(TSK_FS_INFO& fileSystem, const DiscRecords& records,
                               const LostRanges& lost, const LostRanges& stillLost,
                               std::int32_t volume, ScanBudget& budget)
    : m_fileSystem(fileSystem), m_records(records), m_lost(lost), m_stillLost(stillLost),
      m_volume(volume), m_budget(budget), m_visits(budget.Limits().maxDepth) {}

void FileSystemWalk::Run() {
    m_assessor.emplace(m_fileSystem, m_stillLost);
    m_systemAssessor.emplace(m_fileSystem, m_lost);
    const TSK_INUM_T root = m_fileSystem.root_inum;
    const TskFile rootFile = m_assessor->Open(root);
    const FileDamage damage = m_assessor->Assess(rootFile.get(), root, true, true);
    if (damage.Hit()) {
        Report(EntryKind::Directory, "/", damage);
    }
    if (damage.metadataLost) {
        return;
    }
    Enqueue({root, "", 0, false, damage.Hit()});
    while (!m_pending.empty() && !m_budget.Stopped()) {
        const Directory directory = std::move(m_pending.back());
        m_pending.pop_back();
        ReadDirectory(directory);
    }
}

void FileSystemWalk::Enqueue(Directory directory) {
    switch (m_visits.Enter(0, directory.address, directory.depth)) {
    case FolderVisits::Visit::Now:
        m_pending.push_back(std::move(directory));
        break;
    case FolderVisits::Visit::TooDeep:
        m_budget.MarkPartial(PartialDepthLimit);
        break;
    case FolderVisits::Visit::Again:
        break;
    }
}

void FileSystemWalk::ReadDirectory(const Directory& directory) {
    const TskDirectory opened = m_assessor->OpenFolder(directory.address);
    if (!opened) {
        m_budget.MarkPartial(PartialCorrupt);
        if (!directory.listed)
            Report(EntryKind::Directory, directory.path.empty() ? "/" : directory.path,
                   {-1, -1, false, false, {}});
        return;
    }
    const std::size_t count = tsk_fs_dir_getsize(opened.get());
    for (std::size_t index = 0; index < count && !m_budget.Stopped(); ++index) {
        VisitName(*opened, index, directory);
    }
}

void FileSystemWalk::VisitName(TSK_FS_DIR& directory, std::size_t index, const Directory& parent) {
    const TSK_FS_NAME* name = tsk_fs_dir_get_name(&directory, index);
    // Deleted names are not files the user has; the orphan folder would make the file
    // system search every entry it has.
    if (name == nullptr || name->name == nullptr || (name->flags & TSK_FS_NAME_FLAG_ALLOC) == 0 ||
        IsFolderLink(*name, parent.address) ||
        name->meta_addr == m_fileSystem.last_inum) { // the orphan folder's number
        return;
    }
    if (!m_budget.VisitFile()) {
        return;
    }
    const TskFile file = m_assessor->OpenListed(directory, index);
    const bool isDirectory = file && file->meta != nullptr ? TSK_FS_IS_DIR_META(file->meta->type)
                                                           : TSK_FS_IS_DIR_NAME(name->type);
    const bool system = IsSystemName(*name, parent);
    std::string path = parent.path + "/" + m_records.NameOf(*name);
    FileAssessor& assessor = system ? *m_systemAssessor : *m_assessor;
    const FileDamage damage =
        assessor.Assess(file.get(), name->meta_addr, isDirectory, isDirectory || system);
    if (isDirectory) {
        if (damage.Hit()) {
            Report(EntryKind::Directory, path, damage);
        }
        if (!damage.metadataLost) {
            Enqueue({name->meta_addr, std::move(path), parent.depth + 1, system, damage.Hit()});
        }
    } else if (damage.Hit()) {
        Report(system ? EntryKind::SystemFile : EntryKind::File, path, damage);
    }
}

bool FileSystemWalk::IsSystemName(const TSK_FS_NAME& name, const Directory& parent) const {
    return parent.system || IsFileSystemsOwnName(m_fileSystem, name, parent.address);
}

void FileSystemWalk::Report(EntryKind kind, const std::string& path, const FileDamage& damage) {
    DamagedEntry entry{
        kind, m_volume, path, -1, damage.size, damage.bytesLost, damage.metadataLost};
    if (kind == EntryKind::File) {
        m_budget.AddFile(std::move(entry));
        return;
    }
    if (kind == EntryKind::Directory) {
        m_budget.MarkPartial(PartialDamagedDirectory);
    }
    m_listed.insert(m_listed.end(), damage.ranges.begin(), damage.ranges.end());
    m_budget.AddStructure(std::move(entry));
}
