#include "platform/StorageIdentity.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// Device stacks are shallow; the limit only guards against a cycle.
constexpr int MaxDepth = 16;
constexpr std::int64_t WholeDisk = std::numeric_limits<std::int64_t>::max();

// A range of a disk that is not made of anything below it, in 512-byte sectors [first, end).
struct Extent {
    dev_t disk;
    std::int64_t first;
    std::int64_t end;
};

struct FileId {
    dev_t device;
    ino_t inode;
};

// Storage as the bottom of the device stack sees it.
struct Storage {
    std::vector<Extent> extents;
    std::vector<FileId> files;
};

// The two ways something occupies storage: its own bytes (raw), and the storage of the
// file systems and devices it lies inside (holding).
struct Footprint {
    Storage raw;
    Storage holding;
};

void Append(Storage& to, const Storage& from) {
    to.extents.insert(to.extents.end(), from.extents.begin(), from.extents.end());
    to.files.insert(to.files.end(), from.files.begin(), from.files.end());
}

bool Meet(const Storage& a, const Storage& b) {
    const bool extents = std::ranges::any_of(a.extents, [&](const Extent& x) {
        return std::ranges::any_of(b.extents, [&](const Extent& y) {
            return x.disk == y.disk && x.first < y.end && y.first < x.end;
        });
    });
    const bool files = std::ranges::any_of(a.files, [&](const FileId& x) {
        return std::ranges::any_of(
            b.files, [&](const FileId& y) { return x.device == y.device && x.inode == y.inode; });
    });
    return extents || files;
}

std::string SysfsDirectory(dev_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<std::int64_t> NumberIn(const std::filesystem::path& path) {
    const auto line = FirstLine(path);
    std::int64_t value = 0;
    if (!line || !(std::istringstream(*line) >> value))
        return std::nullopt;
    return value;
}

// "MAJ:MIN" as the kernel writes it in "dev" files and in mountinfo.
std::optional<dev_t> ParseDevice(const std::string& text) {
    unsigned int maj = 0;
    unsigned int min = 0;
    char colon = 0;
    if (!(std::istringstream(text) >> maj >> colon >> min) || colon != ':')
        return std::nullopt;
    return makedev(maj, min);
}

std::optional<dev_t> DeviceOfDirectory(const std::filesystem::path& directory) {
    const auto line = FirstLine(directory / "dev");
    return line ? ParseDevice(*line) : std::nullopt;
}

// The block device that holds the file system with this st_dev: itself where it is one
// (ext4, XFS…); otherwise the block device mounted there, as mountinfo names it (btrfs gives
// its files a device number of its own). Nothing for file systems without a drive (tmpfs,
// FUSE, network).
std::optional<dev_t> DriveOfFileSystem(dev_t device) {
    std::error_code error;
    if (std::filesystem::exists(SysfsDirectory(device), error))
        return device;
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        const std::size_t separator = line.find(" - ");
        if (numbers != wanted || separator == std::string::npos)
            continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source;
        tail >> type >> source;
        struct stat status {};
        if (source.starts_with('/') && ::stat(source.c_str(), &status) == 0 &&
            S_ISBLK(status.st_mode))
            return status.st_rdev;
    }
    return std::nullopt;
}

void AddDrive(dev_t device, Footprint& into, int depth);

// Whatever lies in the file system with this st_dev is held by all of its drive, and by
// whatever that drive lies in.
void AddFileSystem(dev_t device, Footprint& into, int depth) {
    if (const auto drive = DriveOfFileSystem(device)) {
        Footprint fileSystem;
        AddDrive(*drive, fileSystem, depth + 1);
        Append(into.holding, fileSystem.raw);
        Append(into.holding, fileSystem.holding);
    }
}

void AddFile(const struct stat& status, Footprint& into, int depth) {
    into.raw.files.push_back({status.st_dev, status.st_ino});
    AddFileSystem(status.st_dev, into, depth);
}

bool AddLoopBacking(const std::filesystem::path& directory, Footprint& into, int depth) {
    const auto backing = FirstLine(directory / "loop" / "backing_file");
    if (!backing)
        return false;
    struct stat status {};
    if (::stat(backing->c_str(), &status) == 0) {
        if (S_ISBLK(status.st_mode))
            AddDrive(status.st_rdev, into, depth + 1);
        else
            AddFile(status, into, depth + 1);
    }
    return true;
}

bool AddSlaves(const std::filesystem::path& directory, Footprint& into, int depth) {
    std::error_code error;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(directory / "slaves", error)) {
        if (const auto slave = DeviceOfDirectory(entry.path())) {
            AddDrive(*slave, into, depth + 1);
            any = true;
        }
    }
    return any;
}

// A partition is its range of the disk when the disk is plain storage; a partition of a
// loop or mapped device is, to be safe, all of what that device is made of.
bool AddPartition(const std::filesystem::path& directory, Footprint& into, int depth) {
    std::error_code error;
    if (!std::filesystem::exists(directory / "partition", error))
        return false;
    const auto canonical = std::filesystem::canonical(directory, error);
    const auto disk = error ? std::nullopt : DeviceOfDirectory(canonical.parent_path());
    const auto start = NumberIn(directory / "start");
    const auto size = NumberIn(directory / "size");
    if (!disk)
        return false;
    Footprint whole;
    AddDrive(*disk, whole, depth + 1);
    const bool plainDisk = whole.raw.files.empty() && whole.raw.extents.size() == 1 &&
                           whole.raw.extents[0].disk == *disk &&
                           whole.raw.extents[0].end == WholeDisk;
    if (plainDisk && start && size)
        whole.raw.extents[0] = {*disk, *start, *start + *size};
    Append(into.raw, whole.raw);
    Append(into.holding, whole.holding);
    return true;
}

void AddDrive(dev_t device, Footprint& into, int depth) {
    if (depth > MaxDepth)
        return;
    const std::filesystem::path directory = SysfsDirectory(device);
    if (AddLoopBacking(directory, into, depth) || AddSlaves(directory, into, depth) ||
        AddPartition(directory, into, depth))
        return;
    into.raw.extents.push_back({device, 0, WholeDisk});
}

// What a destination path will write to: an existing file or drive, or a new file in the
// file system of its folder.
std::optional<Footprint> FootprintOf(const std::string& path, bool mayBeNew) {
    Footprint footprint;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISBLK(status.st_mode))
            AddDrive(status.st_rdev, footprint, 0);
        else
            AddFile(status, footprint, 0);
        return footprint;
    }
    if (!mayBeNew)
        return std::nullopt;
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0)
        return std::nullopt;
    AddFileSystem(status.st_dev, footprint, 0);
    return footprint;
}

} // namespace

FileKind KindOfPath(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::RegularFile;
    if (S_ISBLK(status.st_mode))
        return FileKind::Drive;
    return FileKind::Other;
}

bool WritesOntoSource(const std::string& source, const std::string& destination) {
    const auto read = FootprintOf(source, false);
    const auto written = FootprintOf(destination, true);
    if (!read || !written)
        return false;
    return Meet(written->raw, read->raw) || Meet(written->raw, read->holding) ||
           Meet(written->holding, read->raw);
}
