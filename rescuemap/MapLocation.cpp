/*
 * Works out which path a destination's map has, for writing and for reading. The place is either
 * the destination's own path with ".map" added or a file in the user's state folder, named by
 * escaping the destination's path. For reading a file destination's map, both places are compared
 * by modification time, since a job may have had to change from one to the other.
 */
#include "rescuemap/MapLocation.h"

#include "platform/UserFolders.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// '-' is not kept, as it stands for '/' in the result. A leading '.' is escaped too, so the file
// name is not a hidden one.
bool KeptAsIs(char c, bool first) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alphanumeric || c == '_' || c == ':' || (c == '.' && !first);
}

// The path as one file name: folders joined by '-', every other character that could be
// mistaken for one of them or is not plain written as \xNN.
std::string EscapedPath(const std::string& path) {
    std::error_code ignored;
    // absolute reports a failure through ignored instead of throwing. Normalizing works on the
    // text alone: "/dev/../dev/sdb" becomes "/dev/sdb", but links are not resolved, so two links
    // to one device give two names.
    std::string normal = std::filesystem::absolute(path, ignored).lexically_normal().string();
    const std::size_t first = normal.find_first_not_of('/');
    const std::size_t last = normal.find_last_not_of('/');
    normal = first == std::string::npos ? std::string() : normal.substr(first, last - first + 1);
    std::string name;
    // "/dev/disk/by-id/a" becomes "dev-disk-by\x2did-a".
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const char c = normal[i];
        if (c == '/') {
            name += '-';
        } else if (KeptAsIs(c, i == 0)) {
            name += c;
        } else {
            char escaped[8];
            // Without the cast a byte above 0x7F could be sign-extended to eight hex digits and be
            // cut off by the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    // The root folder leaves nothing after its slashes are stripped, and a file name cannot be
    // empty.
    return name.empty() ? "-" : name;
}

} // namespace

std::string RescueMapPath(const std::string& destination, bool destinationIsDevice) {
    return destinationIsDevice ? StateFolderMapPath(destination) : destination + ".map";
}

std::optional<std::chrono::system_clock::time_point> MapSavedAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The nanoseconds are kept so that two maps saved within the same second can still be told
    // apart.
    return std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::nanoseconds(status.st_mtim.tv_nsec));
}

std::string NewerMapPath(const std::string& usual, const std::string& fallback) {
    const auto fallbackSaved = fallback.empty() ? std::nullopt : MapSavedAt(fallback);
    const auto usualSaved = MapSavedAt(usual);
    // The fallback wins when it exists and the usual map is missing or strictly older; with equal
    // times usual is returned.
    return fallbackSaved && (!usualSaved || *fallbackSaved > *usualSaved) ? fallback : usual;
}

std::string MapPathToRead(const std::string& destination, bool destinationIsDevice) {
    const std::string usual = RescueMapPath(destination, destinationIsDevice);
    return destinationIsDevice ? usual : NewerMapPath(usual, StateFolderMapPath(destination));
}

std::string StateFolderMapPath(const std::string& destination) {
    const std::string state = UserStateFolder();
    // The empty result must be passed on as it is: adding the rest to it would name a path under
    // the root folder.
    return state.empty() ? std::string()
                         : state + "/tellbrook/" + EscapedPath(destination) + ".map";
}
