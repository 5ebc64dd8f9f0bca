#include "platform/RegistryFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/RegExport.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

RegistryFileState LoadRegistryFile(const std::string& path, RegistryTree& tree) {
    // Non-blocking, so that a pipe put in the file's place cannot hang the program.
    const UniqueFd file(OpenRetrying(path, O_RDONLY | O_NONBLOCK));
    if (!file.Valid())
        return errno == ENOENT ? RegistryFileState::Missing : RegistryFileState::Unreadable;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return RegistryFileState::Unreadable;

    RegExportReader reader;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return RegistryFileState::Unreadable;
        if (got == 0)
            break;
        reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    tree = reader.Finish();
    return RegistryFileState::Read;
}

RegistryStatus UpdateRegistryFile(const std::string& path,
                                  const std::function<bool(RegistryTree&)>& change) {
    if (path.empty() || !MakePrivateFolders(std::filesystem::path(path).parent_path().string()))
        return RegistryStatus::AccessDenied;
    const UniqueFd lock(OpenRetrying(path + ".lock", O_RDWR | O_CREAT, 0600));
    if (!lock.Valid() || !LockExclusive(lock.Get()))
        return RegistryStatus::AccessDenied;

    RegistryTree tree;
    if (LoadRegistryFile(path, tree) == RegistryFileState::Unreadable)
        return RegistryStatus::AccessDenied;
    if (!change(tree))
        return RegistryStatus::Success;
    switch (ReplaceFileAtomically(path, WriteRegExport(tree))) {
    case ReplaceResult::Replaced:
        return RegistryStatus::Success;
    case ReplaceResult::CannotCreate:
        return RegistryStatus::AccessDenied;
    case ReplaceResult::WriteFailed:
        break;
    }
    return RegistryStatus::WriteFault;
}
