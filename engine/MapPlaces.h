#pragma once

#include "platform/FileSystem.h"

#include <string>

// Where a rescue map lies, and what put it there.
struct MapPlace {
    enum Kind {
        BesideDestination, // DESTINATION.map: it follows the file when the file is moved
        StateFolder,       // the user's state folder, whose folders the job makes
        UserChosen,        // the user named it: kept there and nowhere else
    };
    std::string path; // empty: nowhere
    Kind kind = BesideDestination;
};

// Where a job keeps the rescue map of its destination: where it looks for the map and saves
// it, and where the map goes when that place cannot take it.
struct MapPlaces {
    MapPlace usual;
    MapPlace fallback;
};

// userPath: the map the user named. Without one the map lies beside a file destination,
// with the state folder as fallback, and in the state folder for a drive. Neither place lies
// on the source's storage, which the job never writes.
MapPlaces PlacesOfMap(FileSystem& files, const std::string& source, const std::string& destination,
                      bool destinationIsDrive, const std::string& userPath);

// Removes the maps of both places, before a fresh start: a map left behind would claim bytes
// the destination no longer holds, or that a fresh map no longer says were copied.
void DiscardMaps(const MapPlaces& places);

// Where the map of an earlier job lies: the newer of the two places' maps (MapLocation.h).
std::string NewerMapPath(const MapPlaces& places);

// Where the map beside a file destination goes once the file has left its path: beside the
// file where it was moved to (movedTo), else, and when the file is gone (movedTo empty), in
// the state folder. Empty when neither may be written.
MapPlace PlaceAfterDestinationLeft(FileSystem& files, const std::string& source,
                                   const std::string& destination, const std::string& movedTo);
