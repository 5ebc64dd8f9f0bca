#include "platform/ReadRegularFile.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a pipe returns at once; it is then refused as not regular.
    const UniqueFd file(OpenRetrying(path, O_RDONLY | O_NONBLOCK));
    if (!file.Valid())
        return {errno == ENOENT ? FileReadState::Missing : FileReadState::Unreadable, {}};
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return {FileReadState::Unreadable, {}};
    if (!S_ISREG(status.st_mode))
        return {FileReadState::NotRegular, {}};
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return {FileReadState::TooLarge, {}};

    // Room for one byte more than fstat saw shows a file that grew since; it may grow up to
    // one byte past the limit, which marks it as too large.
    std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() > maxBytes)
                return {FileReadState::TooLarge, {}};
            content.resize(content.size() +
                           std::min(content.size(), maxBytes - content.size() + 1));
        }
        const ssize_t got = ::read(file.Get(), content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {FileReadState::Unreadable, {}};
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return {FileReadState::Read, std::move(content)};
}
