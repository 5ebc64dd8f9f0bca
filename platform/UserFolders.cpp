#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : std::string();
}

// The rules ignore a relative path in the variable, as if it were unset.
std::string XdgFolder(const char* variable, const char* belowHome) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/')
        return value;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + belowHome;
}

bool MakeFolders(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (folder.empty() || ::mkdir(folder.c_str(), 0700) == 0)
        return true;
    if (errno == EEXIST)
        return std::filesystem::is_directory(folder, ignored);
    if (errno != ENOENT || folder == folder.parent_path() || !MakeFolders(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string UserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserStateFolder() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

bool MakePrivateFolders(const std::string& folder) {
    return MakeFolders(std::filesystem::path(folder));
}
