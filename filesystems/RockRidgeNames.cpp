#include "filesystems/RockRidgeNames.h"

#include "filesystems/LittleEndian.h"

#include <cstring>
#include <tsk/fs/tsk_iso9660.h>
#include <vector>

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

} // namespace

RockRidgeNames::RockRidgeNames(const TSK_FS_INFO& fileSystem) {
    if (!TSK_FS_TYPE_ISISO9660(fileSystem.ftype) || fileSystem.block_size == 0)
        return;
    // The library's own record of an ISO 9660 file system begins with the common one; its
    // list of entries says where each lies. The names of folders it reads from the path
    // table, which has no Rock Ridge names: they are read from the folders' records here.
    const auto& iso = reinterpret_cast<const ISO_INFO&>(fileSystem);
    // An entry is known by where its record lies, else (a folder the path table gave) by
    // where its content lies, when no other entry's content lies there too (empty files).
    std::unordered_map<TSK_OFF_T, TSK_INUM_T> byRecord;
    std::unordered_map<TSK_OFF_T, TSK_INUM_T> byPlace;
    std::unordered_map<TSK_OFF_T, int> sharing;
    for (const iso9660_inode_node* node = iso.in_list; node != nullptr; node = node->next) {
        if (node->dentry_offset > 0)
            byRecord.emplace(node->dentry_offset, node->inum);
        byPlace.emplace(node->offset, node->inum);
        ++sharing[node->offset];
    }
    std::vector<std::byte> folder;
    for (const iso9660_inode_node* node = iso.in_list; node != nullptr; node = node->next) {
        if ((node->inode.dr.flags & ISO9660_FLAG_DIR) == 0 || node->size <= 0 ||
            static_cast<std::size_t>(node->size) > MostFolderBytes)
            continue;
        folder.resize(static_cast<std::size_t>(node->size));
        if (tsk_fs_read(const_cast<TSK_FS_INFO*>(&fileSystem), node->offset,
                        reinterpret_cast<char*>(folder.data()),
                        folder.size()) != static_cast<ssize_t>(folder.size())) {
            tsk_error_reset();
            continue;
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
            if (!name.empty()) {
                const auto byItsRecord = byRecord.find(node->offset + static_cast<TSK_OFF_T>(at));
                const auto byItsPlace = byPlace.find(place);
                if (byItsRecord != byRecord.end())
                    m_names[byItsRecord->second] = name;
                else if (byItsPlace != byPlace.end() && sharing[place] == 1)
                    m_names[byItsPlace->second] = name;
            }
            at += length;
        }
    }
}

std::string RockRidgeNames::NameOf(const TSK_FS_NAME& name) const {
    if (const auto found = m_names.find(name.meta_addr); found != m_names.end())
        return found->second;
    return name.name;
}
