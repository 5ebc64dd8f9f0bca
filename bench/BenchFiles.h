#pragma once

#include <cstdint>
#include <string>

// A fresh directory for the benchmark's files, removed with everything in it.
class BenchDirectory {
public:
    // Under parent; Path() is empty when it could not be made.
    explicit BenchDirectory(const std::string& parent);
    ~BenchDirectory();
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A file of length bytes of varied content (no runs a copier could skip), left in the page
// cache by the writing. False on any error.
bool WriteTestFile(const std::string& path, std::int64_t length);

// A file of length bytes that takes no space on the disk. False on any error.
bool WriteSparseFile(const std::string& path, std::int64_t length);

// Reads the whole file once, so that it sits in the page cache.
void WarmPageCache(const std::string& path);

// Flushes the file and drops it from the page cache, so that the next read of it comes from
// the disk, as a drive's always does.
void DropFromPageCache(const std::string& path);

void RemoveFile(const std::string& path);

// True when both files can be read and hold the same bytes.
bool SameBytes(const std::string& first, const std::string& second);
