#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

// Writes all of data at offset (pwrite), over interrupted and partial transfers; false with
// errno set when a byte was not written (ENOSPC for a write that took nothing).
bool WriteAllAt(int fd, std::int64_t offset, std::span<const std::byte> data);

// Whether path names the very file fd is open on now (the same device and inode).
bool NamesOpenFile(const std::string& path, int fd);

// fsync(2), retried when a signal interrupts it.
bool SyncRetrying(int fd);

// Flushes the folder that holds path, so that a rename or a new name in it lasts a power cut
// too. Best effort: a folder that cannot be opened is left as it is.
void SyncFolderOf(const std::string& path);

// "Others may only read": a write lock on the whole file (which fd must be open for writing),
// held by this open file description until it is closed. Another holder of such a lock on the
// same file makes this fail, with errno EAGAIN or EACCES.
bool LockForWriting(int fd);
