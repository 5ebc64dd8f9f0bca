#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Gives up ownership: the caller closes the descriptor.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// open(2) with O_CLOEXEC, retried when a signal interrupts it; -1 with errno on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);

// Writes all of text from the file position; false when any byte was not written.
bool WriteAll(int fd, std::string_view text);

// fsync(2), retried when a signal interrupts it.
bool SyncRetrying(int fd);
