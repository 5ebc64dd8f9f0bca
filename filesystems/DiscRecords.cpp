#include "filesystems/DiscRecords.h"

#include "filesystems/LittleEndian.h"

#include <span>
#include <tsk/fs/tsk_iso9660.h>

namespace {

constexpr std::size_t MostFolderBytes = std::size_t{1} << 24;

// The Rock Ridge name ("NM" entries, joined where one continues the next) in the system use
// area of a directory record; empty when it has none.
std::string NameInSystemUse(std::span<const std::byte> area) {
    std::string name;
    for (std::size_t at = 0; at + 4 <= area.size();) {
        const auto length = static_cast<std::size_t>(Field(area, at + 2, 1));
        if (length < 4 || at + length > area.size())
            break;
        const bool isName = Field(area, at, 1) == 'N' && Field(area, at + 1, 1) == 'M';
        if (isName && length >= 5) {
            const auto flags = Field(area, at + 4, 1);
            // Flags 2 and 4 stand for "." and "..": no name of an entry.
            if ((flags & 0x6) == 0)
                name.append(reinterpret_cast<const char*>(area.data() + at + 5), length - 5);
        }
        at += length;
    }
    return name;
}

// The primary name of a record, without its version (";1") and a lone trailing dot.
std::string PrimaryName(std::span<const std::byte> identifier) {
    std::string name(reinterpret_cast<const char*>(identifier.data()), identifier.size());
    if (const std::size_t version = name.rfind(';'); version != std::string::npos)
        name.resize(version);
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

} // namespace

DiscRecords::DiscRecords(const TSK_FS_INFO& fileSystem) {
    if (!TSK_FS_TYPE_ISISO9660(fileSystem.ftype) || fileSystem.block_size == 0)
        return;
    // The library's own record of an ISO 9660 file system begins with the common one; its
    // list of entries says where each lies.
    const auto& iso = reinterpret_cast<const ISO_INFO&>(fileSystem);
    for (const iso9660_inode_node* node = iso.in_list; node != nullptr; node = node->next) {
        if (node->dentry_offset > 0)
            m_byRecord.emplace(node->dentry_offset, node->inum);
        m_byPlace.emplace(node->offset, node->inum);
        ++m_sharing[node->offset];
    }
    for (const iso9660_inode_node* node = iso.in_list; node != nullptr; node = node->next) {
        if ((node->inode.dr.flags & ISO9660_FLAG_DIR) != 0 && node->size > 0 &&
            static_cast<std::size_t>(node->size) <= MostFolderBytes)
            ReadFolder(fileSystem, node->inum, node->offset, static_cast<std::size_t>(node->size));
    }
}

void DiscRecords::ReadFolder(const TSK_FS_INFO& fileSystem, TSK_INUM_T folderAddress,
                             TSK_OFF_T folderPlace, std::size_t size) {
    std::vector<std::byte> folder(size);
    if (tsk_fs_read(const_cast<TSK_FS_INFO*>(&fileSystem), folderPlace,
                    reinterpret_cast<char*>(folder.data()),
                    folder.size()) != static_cast<ssize_t>(folder.size())) {
        tsk_error_reset();
        return;
    }
    const auto sector = static_cast<std::size_t>(fileSystem.block_size);
    for (std::size_t at = 0; at < folder.size();) {
        const auto length = static_cast<std::size_t>(Field(folder, at, 1));
        // A record never crosses a sector: a zero length means the rest of it is empty.
        if (length == 0) {
            at = (at / sector + 1) * sector;
            continue;
        }
        if (length < 34 || at + length > folder.size())
            break;
        const auto record = std::span<const std::byte>(folder).subspan(at, length);
        const auto nameLength = static_cast<std::size_t>(Field(record, 32, 1));
        const std::size_t systemUse = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
        const auto place = static_cast<TSK_OFF_T>(Field(record, 2, 4)) * fileSystem.block_size;
        const std::string name =
            systemUse < length ? NameInSystemUse(record.subspan(systemUse)) : std::string();
        // The folder's own "." and ".." are one byte, 0 and 1.
        const bool selfOrParent = nameLength == 1 && Field(record, 33, 1) <= 1;
        const auto byItsRecord = m_byRecord.find(folderPlace + static_cast<TSK_OFF_T>(at));
        const auto byItsPlace = m_byPlace.find(place);
        if (byItsRecord != m_byRecord.end()) {
            if (!name.empty())
                m_names[byItsRecord->second] = name;
        } else if (byItsPlace != m_byPlace.end() && m_sharing[place] == 1 &&
                   (selfOrParent || (Field(record, 25, 1) & ISO9660_FLAG_DIR) != 0)) {
            // A folder the library found through the path table, or a folder's "." and "..".
            if (!name.empty())
                m_names[byItsPlace->second] = name;
        } else if (!selfOrParent && 33 + nameLength <= length) {
            const std::string shown =
                name.empty() ? PrimaryName(record.subspan(33, nameLength)) : name;
            m_dropped[folderAddress].push_back(
                {shown, static_cast<std::int64_t>(Field(record, 10, 4))});
        }
        at += length;
    }
}

std::string DiscRecords::NameOf(const TSK_FS_NAME& name) const {
    if (const auto found = m_names.find(name.meta_addr); found != m_names.end())
        return found->second;
    return name.name;
}

const std::vector<DiscRecords::Dropped>& DiscRecords::DroppedIn(TSK_INUM_T folder) const {
    static const std::vector<Dropped> none;
    const auto found = m_dropped.find(folder);
    return found != m_dropped.end() ? found->second : none;
}
