#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

} // namespace

std::optional<std::string> FinalLinkTarget(std::string path) {
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = (std::filesystem::path(path).parent_path() / target).string();
    }
    return std::nullopt;
}

ReplaceResult ReplaceFileAtomically(const std::string& path, std::string_view content) {
    // A link (a settings file kept with the user's dotfiles) stays a link: its target is
    // replaced, in the target's own folder, since a rename only stays atomic within one file
    // system.
    const std::optional<std::string> target = FinalLinkTarget(path);
    if (!target)
        return ReplaceResult::CannotCreate;
    std::string temporary = *target + ".XXXXXX";
    const UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Valid())
        return ReplaceResult::CannotCreate;
    // The new file keeps the mode of the one it replaces (mkostemp makes it 0600).
    struct stat old {};
    const bool keepsMode = ::stat(target->c_str(), &old) == 0;
    if ((keepsMode && ::fchmod(file.Get(), old.st_mode & 07777) != 0) ||
        !WriteAll(file.Get(), content) || !SyncRetrying(file.Get()) ||
        ::rename(temporary.c_str(), target->c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceResult::WriteFailed;
    }
    // The rename itself must reach the disk too, or a power cut could bring back the old file.
    SyncFolderOf(*target);
    return ReplaceResult::Replaced;
}
