#include "platform/SourceWhereabouts.h"

#include "platform/StorageIdentity.h"
#include "platform/Sysfs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

// The value of one property in udev's record of a device ("E:NAME=value" lines).
std::string UdevProperty(dev_t device, const std::string& name) {
    std::ifstream record("/run/udev/data/b" + std::to_string(major(device)) + ":" +
                         std::to_string(minor(device)));
    const std::string prefix = "E:" + name + "=";
    for (std::string line; std::getline(record, line);) {
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    }
    return {};
}

// The drive's own id as udev read it from the device itself; the kernel's WWN where udev
// does not run.
std::string DriveId(dev_t device, const fs::path& whole) {
    for (const char* name : {"ID_WWN_WITH_EXTENSION", "ID_WWN", "ID_SERIAL"}) {
        if (std::string id = UdevProperty(device, name); !id.empty())
            return name + std::string("=") + id;
    }
    if (const auto wwid = FirstLine(whole / "device" / "wwid"))
        return "wwid=" + *wwid;
    return {};
}

struct Place {
    fs::path node;  // the device's directory in sysfs
    fs::path whole; // the whole disk's: node itself, or the disk a partition lies on
    std::string partition;
};

std::optional<Place> PlaceInSysfs(dev_t device) {
    std::error_code error;
    const fs::path node = fs::canonical(SysfsDirectory(device), error);
    if (error)
        return std::nullopt;
    const std::optional<std::string> partition = FirstLine(node / "partition");
    return Place{node, partition ? node.parent_path() : node, partition.value_or("")};
}

SourceIdentity IdentifyDrive(const std::string& path, dev_t device) {
    SourceIdentity identity{FileKind::Drive, path};
    const std::optional<Place> place = PlaceInSysfs(device);
    if (!place)
        return identity;
    const std::string partSuffix = place->partition.empty() ? "" : " part " + place->partition;
    if (const auto backing = FirstLine(place->whole / "loop" / "backing_file")) {
        identity.backingFile = *backing + partSuffix;
        return identity;
    }
    const std::string drive = DriveId(device, place->whole);
    if (!drive.empty())
        identity.drive = drive + partSuffix;
    return identity;
}

} // namespace

SourceIdentity IdentifySource(const std::string& path) {
    const FileKind kind = KindOfPath(path);
    struct stat status {};
    if (kind != FileKind::Drive || ::stat(path.c_str(), &status) != 0)
        return {kind, path};
    return IdentifyDrive(path, status.st_rdev);
}

SourcePlaces PlacesOfSource(const SourceIdentity& identity) {
    if (identity.kind != FileKind::Drive || !identity.KnownAnywhere())
        return {{identity.path}};
    SourcePlaces places;
    // A drive that does not say who it is yet (udev has not seen it) is neither.
    const SourceIdentity there = IdentifySource(identity.path);
    if (there.SameStorage(identity))
        places.candidates.push_back(identity.path);
    else
        places.otherAtItsPath = there.KnownAnywhere();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/block", error)) {
        const std::string node = "/dev/" + entry.path().filename().string();
        if (node != identity.path && IdentifySource(node).SameStorage(identity))
            places.candidates.push_back(node);
    }
    return places;
}
