#pragma once

#include <string>

// A file system on a device, mounted on a fresh directory for the life of this object and
// unmounted on destruction. Needs root; where mounting fails, Path() is empty and
// SkipReason() says why.
class ScratchMount {
public:
    ScratchMount(const std::string& device, const std::string& directory);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& SkipReason() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};
