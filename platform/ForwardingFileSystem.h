#pragma once

#include "platform/FileSystem.h"

// A file system that hands every call on to another one: the base of one that changes only
// a few of them.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& files) : m_files(files) {}

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure = nullptr) override {
        return m_files.Open(path, mode, failure);
    }
    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override {
        return m_files.OpenWithPermission(path, mode, grant);
    }
    FileKind Kind(const std::string& path) override { return m_files.Kind(path); }
    bool SameFile(const std::string& first, const std::string& second) override {
        return m_files.SameFile(first, second);
    }
    bool SharesStorage(const std::string& source, const std::string& destination) override {
        return m_files.SharesStorage(source, destination);
    }

protected:
    FileSystem& Files() { return m_files; }

private:
    FileSystem& m_files;
};
