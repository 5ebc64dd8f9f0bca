#include "bench/PlainCopy.h"

#include "platform/FileDescriptor.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct FreeDeleter {
    void operator()(std::byte* bytes) const { std::free(bytes); }
};

// Copies in to out and then, as the engine does before it reports success, flushes and
// closes out.
bool CopyAndClose(int in, int out, std::byte* buffer, std::int64_t blockSize) {
    const off_t length = in >= 0 && buffer ? ::lseek(in, 0, SEEK_END) : -1;
    bool copied = length >= 0;
    for (off_t offset = 0; copied && offset < length; offset += blockSize) {
        const ssize_t got = ::pread(in, buffer, static_cast<std::size_t>(blockSize), offset);
        copied = got > 0 && ::pwrite(out, buffer, static_cast<std::size_t>(got), offset) == got;
    }
    const bool flushed = ::fdatasync(out) == 0;
    return ::close(out) == 0 && flushed && copied;
}

} // namespace

bool PlainBufferedCopy(const std::string& source, const std::string& destination,
                       std::int64_t blockSize) {
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto buffer = std::make_unique<std::byte[]>(static_cast<std::size_t>(blockSize));
    return out >= 0 && CopyAndClose(in.Get(), out, buffer.get(), blockSize);
}

bool PlainDirectCopy(const std::string& source, const std::string& destination,
                     std::int64_t blockSize) {
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    constexpr std::int64_t Page = 4096;
    const auto bufferSize = static_cast<std::size_t>((blockSize + Page - 1) / Page * Page);
    std::unique_ptr<std::byte, FreeDeleter> buffer(
        static_cast<std::byte*>(std::aligned_alloc(Page, bufferSize)));
    return out >= 0 && CopyAndClose(in.Get(), out, buffer.get(), blockSize);
}
