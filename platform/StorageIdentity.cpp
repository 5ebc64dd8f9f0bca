#include "platform/StorageIdentity.h"

#include "platform/Sysfs.h"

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
constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t SectorBytes = 512; // the unit of sysfs partition starts and sizes

// Where bytes are stored at the bottom of a device stack: a disk, or a file in a file system.
struct Unit {
    dev_t device;
    ino_t inode; // 0 for a disk
    bool operator==(const Unit&) const = default;
};

// Bytes [first, end) of a unit.
struct Extent {
    Unit unit;
    std::int64_t first;
    std::int64_t end;
};

// The bytes a file or drive is made of. Linear when its byte n is byte first + n of a single
// extent, so that a partition or a loop offset can be placed inside it.
struct Storage {
    std::vector<Extent> extents;
    bool linear = true;
};

// The two ways something occupies storage: its own bytes (raw), and the storage of the
// file systems and devices it lies inside (holding).
struct Footprint {
    Storage raw;
    Storage holding;
};

void Append(Storage& to, const Storage& from) {
    to.extents.insert(to.extents.end(), from.extents.begin(), from.extents.end());
    to.linear = false;
}

bool Meet(const Storage& a, const Storage& b) {
    return std::ranges::any_of(a.extents, [&](const Extent& x) {
        return std::ranges::any_of(b.extents, [&](const Extent& y) {
            return x.unit == y.unit && x.first < y.end && y.first < x.end;
        });
    });
}

// The bytes [offset, offset + length) of storage; all of it where it is not linear, since
// then nobody knows where those bytes lie.
Storage Window(Storage storage, std::int64_t offset, std::int64_t length) {
    if (!storage.linear || storage.extents.size() != 1)
        return storage;
    Extent& extent = storage.extents[0];
    extent.first = std::min(extent.end, extent.first + offset);
    if (length != Unbounded && length < extent.end - extent.first)
        extent.end = extent.first + length;
    return storage;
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
    into.raw.extents.push_back({{status.st_dev, status.st_ino}, 0, Unbounded});
    AddFileSystem(status.st_dev, into, depth);
}

// A loop device is the bytes of its backing file or device from its offset on.
bool AddLoop(const std::filesystem::path& directory, Footprint& into, int depth) {
    const auto backing = FirstLine(directory / "loop" / "backing_file");
    if (!backing)
        return false;
    struct stat status {};
    if (::stat(backing->c_str(), &status) != 0)
        return true; // its file was deleted; nothing else can be that file now
    Footprint under;
    if (S_ISBLK(status.st_mode))
        AddDrive(status.st_rdev, under, depth + 1);
    else
        AddFile(status, under, depth + 1);
    const std::int64_t limit = NumberIn(directory / "loop" / "sizelimit").value_or(0);
    into.raw = Window(under.raw, NumberIn(directory / "loop" / "offset").value_or(0),
                      limit > 0 ? limit : Unbounded);
    Append(into.holding, under.holding);
    return true;
}

// A mapped or RAID device is made of the devices under it, in a way only its driver knows.
bool AddSlaves(const std::filesystem::path& directory, Footprint& into, int depth) {
    std::error_code error;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(directory / "slaves", error)) {
        if (const auto slave = DeviceOfDirectory(entry.path())) {
            Footprint under;
            AddDrive(*slave, under, depth + 1);
            Append(into.raw, under.raw);
            Append(into.holding, under.holding);
            any = true;
        }
    }
    return any;
}

// A partition is its range of the disk that holds it.
bool AddPartition(const std::filesystem::path& directory, Footprint& into, int depth) {
    std::error_code error;
    if (!std::filesystem::exists(directory / "partition", error))
        return false;
    const auto canonical = std::filesystem::canonical(directory, error);
    const auto disk = error ? std::nullopt : DeviceOfDirectory(canonical.parent_path());
    if (!disk)
        return false;
    Footprint whole;
    AddDrive(*disk, whole, depth + 1);
    const auto start = NumberIn(directory / "start");
    const auto size = NumberIn(directory / "size");
    into.raw =
        start && size ? Window(whole.raw, *start * SectorBytes, *size * SectorBytes) : whole.raw;
    Append(into.holding, whole.holding);
    return true;
}

void AddDrive(dev_t device, Footprint& into, int depth) {
    if (depth > MaxDepth)
        return;
    const std::filesystem::path directory = SysfsDirectory(device);
    if (AddLoop(directory, into, depth) || AddSlaves(directory, into, depth) ||
        AddPartition(directory, into, depth))
        return;
    into.raw.extents.push_back({{device, 0}, 0, Unbounded});
}

// What a path is made of: an existing file or drive, or, for a new file, nothing yet but
// the file system of its folder, which will hold it.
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
    const std::string folder = std::filesystem::path(path).parent_path().string();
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
