#include "bench/PlainCopy.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

struct FreeDeleter {
    void operator()(std::byte* bytes) const { std::free(bytes); }
};

bool Copy(int in, int out, std::byte* buffer, std::int64_t blockSize) {
    const off_t length = ::lseek(in, 0, SEEK_END);
    for (off_t offset = 0; offset < length; offset += blockSize) {
        const ssize_t got = ::pread(in, buffer, static_cast<std::size_t>(blockSize), offset);
        if (got <= 0 || ::pwrite(out, buffer, static_cast<std::size_t>(got), offset) != got)
            return false;
    }
    return length >= 0;
}

} // namespace

bool PlainBufferedCopy(const std::string& source, const std::string& destination,
                       std::int64_t blockSize) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    auto buffer = std::make_unique<std::byte[]>(static_cast<std::size_t>(blockSize));
    return in.fd >= 0 && out.fd >= 0 && Copy(in.fd, out.fd, buffer.get(), blockSize);
}

bool PlainDirectCopy(const std::string& source, const std::string& destination,
                     std::int64_t blockSize) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    constexpr std::int64_t Page = 4096;
    const auto bufferSize = static_cast<std::size_t>((blockSize + Page - 1) / Page * Page);
    std::unique_ptr<std::byte, FreeDeleter> buffer(
        static_cast<std::byte*>(std::aligned_alloc(Page, bufferSize)));
    return in.fd >= 0 && out.fd >= 0 && buffer && Copy(in.fd, out.fd, buffer.get(), blockSize);
}
