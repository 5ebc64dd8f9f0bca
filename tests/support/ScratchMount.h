#pragma once

#include <cstdint>
#include <string>

// A file system mounted on a fresh directory for the life of this object and unmounted on
// destruction: one on a device, or a small tmpfs that a test fills. Needs root; where
// mounting fails, Path() is empty and SkipReason() says why.
class ScratchMount {
public:
    // options: as mount -o takes them; empty: none.
    ScratchMount(const std::string& device, const std::string& directory,
                 const std::string& options = "");
    // A tmpfs of bytes bytes.
    ScratchMount(const std::string& directory, std::int64_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& SkipReason() const { return m_error; }

    // Mounts it again with changed options, such as a tmpfs's size; false when that failed.
    bool Remount(const std::string& options);

private:
    void Mount(const std::string& arguments, const std::string& directory);

    std::string m_path;
    std::string m_error;
};
