/*
 * Opens a file by name and serves its string resources through the ResourceModule interface.
 * LoadResourceModule admits regular files only, wraps the descriptor in a byte source, and lets
 * PeStringTable check the headers before a module is built around the table. Ownership nests the
 * same way: the module owns the table, the table owns the source, and the source closes the
 * descriptor when the module is destroyed.
 */
#include "platform/PeStringTable.h"
#include "platform/ResourceModule.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file read with pread: the file is never mapped, so a file cut short while the
// program runs makes reads fail instead of faulting.
class FileByteSource final : public ByteSource {
public:
    // Takes over fd and closes it on destruction, which is why copying is deleted: a copy would
    // close it twice. The size is the one seen at opening; bytes added to the file later stay out
    // of reach.
    FileByteSource(int fd, std::int64_t size) : m_fd(fd), m_size(size) {}
    ~FileByteSource() override { ::close(m_fd); }
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    std::int64_t Size() const override { return m_size; }

    bool ReadAt(std::int64_t offset, std::span<std::byte> out) const override {
        const auto length = static_cast<std::int64_t>(out.size());
        // length is compared first so that m_size - length cannot go negative. With m_size 100 and
        // length 8, offset 92 passes and 93 fails.
        if (offset < 0 || length > m_size || offset > m_size - length) {
            return false;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t count = ::pread(m_fd, out.data() + done, out.size() - done,
                                          static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file now ends before the size recorded at opening; without this exit
            // the loop would never finish.
            if (count <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int m_fd;
    std::int64_t m_size;
};

class PeResourceModule final : public ResourceModule {
public:
    explicit PeResourceModule(std::unique_ptr<PeStringTable> table) : m_table(std::move(table)) {}

    std::string LoadString(std::int32_t id, std::size_t bufferSize) const override {
        return m_table->String(id, bufferSize);
    }

private:
    std::unique_ptr<PeStringTable> m_table;
};

} // namespace

std::unique_ptr<ResourceModule> LoadResourceModule(const std::string& fileName) {
    // Non-blocking so that a named pipe cannot stall the program; only regular files load.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // From here the source owns fd, so the failure path below must not close it again.
    auto table = PeStringTable::Open(std::make_unique<FileByteSource>(fd, status.st_size));
    if (!table) {
        return nullptr;
    }
    return std::make_unique<PeResourceModule>(std::move(table));
}
