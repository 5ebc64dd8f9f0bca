#include "bench/BenchFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

BenchDirectory::BenchDirectory(const std::string& parent) {
    std::string pattern = parent + "/tellbrook-bench-XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

BenchDirectory::~BenchDirectory() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

bool WriteTestFile(const std::string& path, std::int64_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    constexpr std::size_t Chunk = 1 << 20;
    std::vector<std::uint64_t> words(Chunk / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    bool ok = true;
    for (std::int64_t done = 0; ok && done < length;) {
        for (std::uint64_t& word : words) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Chunk, length - done));
        ok = ::write(fd, words.data(), count) == static_cast<ssize_t>(count);
        done += static_cast<std::int64_t>(count);
    }
    return ::close(fd) == 0 && ok;
}

bool WriteSparseFile(const std::string& path, std::int64_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, length) == 0;
    return ::close(fd) == 0 && ok;
}

void WarmPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

void DropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

bool SameBytes(const std::string& first, const std::string& second) {
    std::ifstream one(first, std::ios::binary);
    std::ifstream other(second, std::ios::binary);
    if (!one || !other)
        return false;
    constexpr std::size_t Chunk = 1 << 20;
    std::vector<char> bytes(Chunk);
    std::vector<char> otherBytes(Chunk);
    for (;;) {
        one.read(bytes.data(), Chunk);
        other.read(otherBytes.data(), Chunk);
        const std::streamsize got = one.gcount();
        if (got != other.gcount() ||
            !std::equal(bytes.begin(), bytes.begin() + got, otherBytes.begin()))
            return false;
        if (got == 0)
            return one.eof() && other.eof();
    }
}
