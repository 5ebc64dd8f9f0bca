#pragma once

#include <cstdint>
#include <string>
#include <tsk/libtsk.h>
#include <unordered_map>
#include <vector>

// What The Sleuth Kit leaves out of the folders of an ISO 9660 file system, read from the
// folders' own records. The library lists a disc's entries by their Joliet names where the
// disc has them, else by the primary 8.3 names ("A_FILE_W.TXT"), and keeps the Rock Ridge
// names of a disc written for Unix systems aside; it drops records it does not believe (a
// size of 4 GiB, a name "." or empty) without a word.
class DiscRecords {
public:
    // A record of a folder the library did not list.
    struct Dropped {
        std::string name; // its Rock Ridge name, else its primary one; "" when it has none
        std::int64_t size = 0;
    };

    DiscRecords() = default;
    // Empty unless fileSystem is ISO 9660.
    explicit DiscRecords(const TSK_FS_INFO& fileSystem);

    // The name to show for an entry the library listed.
    std::string NameOf(const TSK_FS_NAME& name) const;
    // The records of the folder at address that the library did not list.
    const std::vector<Dropped>& DroppedIn(TSK_INUM_T folder) const;

private:
    void ReadFolder(const TSK_FS_INFO& fileSystem, TSK_INUM_T folder, TSK_OFF_T place,
                    std::size_t size);

    std::unordered_map<TSK_INUM_T, std::string> m_names;
    std::unordered_map<TSK_INUM_T, std::vector<Dropped>> m_dropped;
    // Where the library's entries lie: by their record, else by their content.
    std::unordered_map<TSK_OFF_T, TSK_INUM_T> m_byRecord;
    std::unordered_map<TSK_OFF_T, TSK_INUM_T> m_byPlace;
    std::unordered_map<TSK_OFF_T, int> m_sharing;
};
