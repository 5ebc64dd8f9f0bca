#include "rescuemap/MapLocation.h"

#include "platform/UserFolders.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

bool KeptAsIs(char c, bool first) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alphanumeric || c == '_' || c == ':' || (c == '.' && !first);
}

// The path as one file name: folders joined by '-', every other character that could be
// mistaken for one of them or is not plain written as \xNN.
std::string EscapedPath(const std::string& path) {
    std::error_code ignored;
    std::string normal = std::filesystem::absolute(path, ignored).lexically_normal().string();
    const std::size_t first = normal.find_first_not_of('/');
    const std::size_t last = normal.find_last_not_of('/');
    normal = first == std::string::npos ? std::string() : normal.substr(first, last - first + 1);
    std::string name;
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const char c = normal[i];
        if (c == '/') {
            name += '-';
        } else if (KeptAsIs(c, i == 0)) {
            name += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return name.empty() ? "-" : name;
}

// Whether the map at first was saved after the one at second, or is the only one there.
bool SavedLater(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) != 0 || !S_ISREG(a.st_mode))
        return false;
    if (::stat(second.c_str(), &b) != 0 || !S_ISREG(b.st_mode))
        return true;
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

} // namespace

std::string RescueMapPath(const std::string& destination, bool destinationIsDevice) {
    return destinationIsDevice ? StateFolderMapPath(destination) : destination + ".map";
}

std::string NewerMapPath(const std::string& usual, const std::string& fallback) {
    return !fallback.empty() && SavedLater(fallback, usual) ? fallback : usual;
}

std::string MapPathToRead(const std::string& destination, bool destinationIsDevice) {
    const std::string usual = RescueMapPath(destination, destinationIsDevice);
    return destinationIsDevice ? usual : NewerMapPath(usual, StateFolderMapPath(destination));
}

std::string StateFolderMapPath(const std::string& destination) {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string()
                         : state + "/tellbrook/" + EscapedPath(destination) + ".map";
}
