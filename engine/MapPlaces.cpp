#include "engine/MapPlaces.h"

#include "rescuemap/MapFile.h"
#include "rescuemap/MapLocation.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace {

// A map whose folders are yet to be made (a device's first map) will be stored where the
// nearest folder above it that exists is: the same name there stands for it.
std::string StoredAs(FileSystem& files, const std::string& path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    while (folder.has_relative_path() && files.Kind(folder.string()) == FileKind::Missing)
        folder = folder.parent_path();
    return (folder / name).string();
}

// The path, unless it is empty or lies where the job never writes: on the source's storage.
std::string AwayFromSource(FileSystem& files, const std::string& source, std::string path) {
    if (path.empty() || files.SameFile(source, path) ||
        files.SharesStorage(source, StoredAs(files, path)))
        return {};
    return path;
}

} // namespace

MapPlaces PlacesOfMap(FileSystem& files, const std::string& source, const std::string& destination,
                      bool destinationIsDrive, const std::string& userPath) {
    const MapPlace inStateFolder{AwayFromSource(files, source, StateFolderMapPath(destination)),
                                 MapPlace::StateFolder};
    if (!userPath.empty())
        return {{AwayFromSource(files, source, userPath), MapPlace::UserChosen}, {}};
    if (destinationIsDrive)
        return {inStateFolder, {}};
    return {{AwayFromSource(files, source, RescueMapPath(destination, false)),
             MapPlace::BesideDestination},
            inStateFolder};
}

void DiscardMaps(const MapPlaces& places) {
    for (const MapPlace* place : {&places.usual, &places.fallback}) {
        if (!place->path.empty())
            DiscardMapFile(place->path);
    }
}

std::string NewerMapPath(const MapPlaces& places) {
    return NewerMapPath(places.usual.path, places.fallback.path);
}

MapPlace PlaceAfterDestinationLeft(FileSystem& files, const std::string& source,
                                   const std::string& destination, const std::string& movedTo) {
    if (!movedTo.empty()) {
        std::string beside = AwayFromSource(files, source, RescueMapPath(movedTo, false));
        if (!beside.empty())
            return {std::move(beside), MapPlace::BesideDestination};
    }
    return {AwayFromSource(files, source, StateFolderMapPath(destination)), MapPlace::StateFolder};
}
