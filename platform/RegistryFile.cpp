#include "platform/RegistryFile.h"

#include "platform/RegExport.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool SyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Creates the folder and any missing folder above it, private to the user.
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

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Writes text to a fresh file beside path and renames it over path once it is on disk.
RegistryStatus ReplaceFile(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    const UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Valid())
        return RegistryStatus::AccessDenied;
    if (!WriteAll(file.Get(), text) || !SyncRetrying(file.Get()) ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return RegistryStatus::WriteFault;
    }
    // The rename itself must reach the disk too, or a power cut could bring back the old file.
    const UniqueFd folder(
        OpenRetrying(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY));
    if (folder.Valid())
        SyncRetrying(folder.Get());
    return RegistryStatus::Success;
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
    if (path.empty() || !MakeFolders(std::filesystem::path(path).parent_path()))
        return RegistryStatus::AccessDenied;
    const UniqueFd lock(OpenRetrying(path + ".lock", O_RDWR | O_CREAT, 0600));
    if (!lock.Valid() || !LockExclusive(lock.Get()))
        return RegistryStatus::AccessDenied;

    RegistryTree tree;
    if (LoadRegistryFile(path, tree) == RegistryFileState::Unreadable)
        return RegistryStatus::AccessDenied;
    if (!change(tree))
        return RegistryStatus::Success;
    return ReplaceFile(path, WriteRegExport(tree));
}
