#pragma once

#include <cstdint>
#include <string>

// A file system mounted on a fresh directory for the life of this object and unmounted on
// destruction: one on a device, or a small tmpfs that a test fills. Needs root; where
// mounting fails, Path() is empty and SkipReason() says why.
class ScratchMount {
public:
    ScratchMount(const std::string& device, const std::string& directory);
    // A tmpfs of bytes bytes.
    ScratchMount(const std::string& directory, std::int64_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& SkipReason() const { return m_error; }

    // The file system turns read-only, as one does after an error on its disk; writes to
    // files open on it fail from now on. False when the remount failed.
    bool RemountReadOnly();

private:
    void Mount(const std::string& arguments, const std::string& directory);

    std::string m_path;
    std::string m_error;
};
