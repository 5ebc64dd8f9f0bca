#pragma once

#include <string>
#include <tsk/libtsk.h>
#include <unordered_map>

// The names of an ISO 9660 file system as people see them. The Sleuth Kit lists a disc's
// entries by their Joliet names where the disc has them, else by the primary 8.3 names
// ("A_FILE_W.TXT"); it reads the Rock Ridge names of a disc written for Unix systems too,
// but keeps them aside. Those are taken here, as other programs show them.
class RockRidgeNames {
public:
    RockRidgeNames() = default;
    // Empty unless fileSystem is ISO 9660 with Rock Ridge names.
    explicit RockRidgeNames(const TSK_FS_INFO& fileSystem);

    // The name to show for an entry the library listed.
    std::string NameOf(const TSK_FS_NAME& name) const;

private:
    std::unordered_map<TSK_INUM_T, std::string> m_names;
};
