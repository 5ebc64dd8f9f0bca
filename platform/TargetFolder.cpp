#include "platform/TargetFolder.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name is one component: anything else would reach another folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int OpenFolderAt(int parent, const std::string& name) {
    int fd;
    do {
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::unique_ptr<TargetFolder> TargetFolder::Open(const std::string& path) {
    // The folder the user chose is taken as it is named, through links too.
    const int fd = OpenRetrying(path, O_RDONLY | O_DIRECTORY);
    return fd < 0 ? nullptr : std::unique_ptr<TargetFolder>(new TargetFolder(fd));
}

std::unique_ptr<TargetFolder> TargetFolder::OpenOrMake(const std::string& path) {
    if (std::unique_ptr<TargetFolder> folder = Open(path))
        return folder;
    if (::mkdir(path.c_str(), 0777) != 0)
        return nullptr;
    return Open(path);
}

TargetFolder::~TargetFolder() {
    ::close(m_fd);
}

bool TargetFolder::Has(const std::string& name) const {
    struct stat status {};
    return IsPlainName(name) && ::fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TargetFolder::IsLink(const std::string& name) const {
    struct stat status {};
    return IsPlainName(name) && ::fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

std::unique_ptr<TargetFolder> TargetFolder::Folder(const std::string& name) {
    if (!IsPlainName(name))
        return nullptr;
    if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
        return nullptr;
    const int fd = OpenFolderAt(m_fd, name);
    return fd < 0 ? nullptr : std::unique_ptr<TargetFolder>(new TargetFolder(fd));
}

int TargetFolder::CreateFile(const std::string& name) {
    if (!IsPlainName(name))
        return -1;
    int fd;
    do {
        fd = ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int TargetFolder::OpenFile(const std::string& name) {
    if (!IsPlainName(name))
        return -1;
    int fd;
    do {
        fd = ::openat(m_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TargetFolder::MoveHere(TargetFolder& source, const std::string& sourceName,
                            const std::string& name) {
    return IsPlainName(sourceName) && IsPlainName(name) &&
           ::renameat2(source.m_fd, sourceName.c_str(), m_fd, name.c_str(), RENAME_NOREPLACE) == 0;
}

bool TargetFolder::RemoveFile(const std::string& name) {
    return IsPlainName(name) && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

bool TargetFolder::MakeLink(const std::string& name, const std::string& target) {
    return IsPlainName(name) && ::symlinkat(target.c_str(), m_fd, name.c_str()) == 0;
}

bool TargetFolder::SetModified(const std::string& name, std::int64_t seconds,
                               std::uint32_t nanoseconds) {
    const timespec time{static_cast<time_t>(seconds), static_cast<long>(nanoseconds % 1000000000)};
    const timespec times[2] = {time, time};
    return IsPlainName(name) && ::utimensat(m_fd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
