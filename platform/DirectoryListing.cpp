/*
 * Makes one pass over a directory, testing each name first and its file type second, so that
 * rejected names cost no fstatat.
 */
#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

std::vector<std::string> ListMatchingFiles(const std::string& directory,
                                           const std::string& pattern) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.starts_with('.') || ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) {
            continue;
        }
        // Links are followed: a link to a language file is as good as the file.
        struct stat status {};
        // Looked up relative to the open directory, whatever the working directory is. A dangling
        // link fails here and is left out.
        if (::fstatat(::dirfd(dir), name.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}
