#include "platform/ReservedFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The file replaced between the open and the lock was replaced by another holder's save,
// which holds the new version locked: the next attempt finds it so. More attempts only
// guard against a holder that saves again in between.
constexpr int LockAttempts = 3;

} // namespace

ReservedFile::~ReservedFile() {
    Release();
}

ReservedFile::ReservedFile(ReservedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_file(std::exchange(other.m_file, -1)),
      m_spare(std::exchange(other.m_spare, -1)), m_room(std::exchange(other.m_room, 0)),
      m_error(other.m_error) {}

ReservedFile& ReservedFile::operator=(ReservedFile&& other) noexcept {
    if (this != &other) {
        Release();
        m_path = std::move(other.m_path);
        m_file = std::exchange(other.m_file, -1);
        m_spare = std::exchange(other.m_spare, -1);
        m_room = std::exchange(other.m_room, 0);
        m_error = other.m_error;
    }
    return *this;
}

void ReservedFile::Release() {
    // Only a spare this object still holds is removed: one put there since is another's.
    if (m_spare >= 0 && NamesOpenFile(SparePath(), m_spare))
        ::unlink(SparePath().c_str());
    for (int* fd : {&m_spare, &m_file}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_room = 0;
}

ReservedFile::Claim ReservedFile::Take(std::size_t room) {
    const std::optional<std::string> target = FinalLinkTarget(m_path);
    if (!target) {
        errno = ELOOP;
        Failed();
        return Claim::Failed;
    }
    m_path = *target;
    // The lock must sit on the version the path names, not on one just replaced by another
    // holder's save.
    for (int attempt = 0; attempt < LockAttempts && m_file < 0; ++attempt) {
        UniqueFd file(OpenRetrying(m_path, O_RDWR | O_NOFOLLOW));
        // Nothing there yet, or nothing this user may lock: the spare still replaces it.
        if (!file.Valid())
            break;
        if (!LockForWriting(file.Get()))
            return Claim::Taken;
        if (NamesOpenFile(m_path, file.Get()))
            m_file = file.Release();
    }
    return MakeSpare(room);
}

ReservedFile::Claim ReservedFile::MakeSpare(std::size_t room) {
    UniqueFd spare(OpenRetrying(SparePath(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
    if (!spare.Valid()) {
        Failed();
        return Claim::Failed;
    }
    if (!LockForWriting(spare.Get()))
        return Claim::Taken;
    // A spare a crash left behind may hold anything; and the next version keeps the mode
    // the file has now.
    struct stat file {};
    if (::ftruncate(spare.Get(), 0) != 0 || (m_file >= 0 && ::fstat(m_file, &file) == 0 &&
                                             ::fchmod(spare.Get(), file.st_mode & 07777) != 0)) {
        Failed();
        return Claim::Failed;
    }
    // A disk too full for the room leaves a spare without it; the next version may still
    // fit, and the next save tries to take the room again.
    m_room =
        room > 0 && ::posix_fallocate(spare.Get(), 0, static_cast<off_t>(room)) == 0 ? room : 0;
    m_spare = spare.Release();
    return Claim::Held;
}

bool ReservedFile::Replace(std::string_view content, std::size_t room) {
    if (m_spare < 0 && MakeSpare(content.size()) != Claim::Held)
        return false;
    if (content.size() > m_room)
        ::posix_fallocate(m_spare, 0, static_cast<off_t>(content.size()));
    if (!WriteAllAt(m_spare, 0, std::as_bytes(std::span(content))) ||
        ::ftruncate(m_spare, static_cast<off_t>(content.size())) != 0 || !SyncRetrying(m_spare) ||
        std::rename(SparePath().c_str(), m_path.c_str()) != 0)
        return Failed();
    SyncFolderOf(m_path);
    // The old version's room comes back once it is closed, in time for the new spare.
    if (m_file >= 0)
        ::close(m_file);
    m_file = std::exchange(m_spare, -1);
    m_room = 0;
    MakeSpare(room);
    return true;
}

bool ReservedFile::Failed() {
    m_error = errno;
    return false;
}
