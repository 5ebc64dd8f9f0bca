#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A folder that files are written into by name, relative to the folder's own descriptor:
// a name is never a path, and no link met on the way is ever followed, so nothing lands
// outside the folder whatever the names hold or whatever links the folder already has.
class TargetFolder {
public:
    // The folder at path, which must exist; null when it cannot be opened as a folder.
    static std::unique_ptr<TargetFolder> Open(const std::string& path);
    // The same, the folder made first when it is missing (its parent must exist).
    static std::unique_ptr<TargetFolder> OpenOrMake(const std::string& path);
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    // True when something (a file, a folder, a link…) has this name here.
    bool Has(const std::string& name) const;
    // True when a symbolic link has this name here.
    bool IsLink(const std::string& name) const;

    // The folder of this name, made when missing; null when the name is taken by anything
    // but a real folder, or it cannot be made.
    std::unique_ptr<TargetFolder> Folder(const std::string& name);

    // A new file of this name, open for writing (mode 0644 less the umask); -1 when the
    // name is taken or the file cannot be made. The caller closes it.
    int CreateFile(const std::string& name);

    // A file of this name that is there already, open for reading and writing; -1 when it is
    // no plain file (a link is not followed) or cannot be opened. The caller closes it.
    int OpenFile(const std::string& name);

    // Moves the file sourceName of source here as name, on the same file system; false when
    // name is taken or it cannot be moved.
    bool MoveHere(TargetFolder& source, const std::string& sourceName, const std::string& name);

    // Removes a file or a link of this name (never a folder); false when it could not.
    bool RemoveFile(const std::string& name);

    // A symbolic link of this name pointing to target, written as it stands.
    bool MakeLink(const std::string& name, const std::string& target);

    // Sets the modification (and access) time of the entry of this name, not following a
    // link.
    bool SetModified(const std::string& name, std::int64_t seconds, std::uint32_t nanoseconds);

private:
    explicit TargetFolder(int fd) : m_fd(fd) {}
    int m_fd;
};
