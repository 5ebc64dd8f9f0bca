#pragma once

#include "engine/EarlierRescue.h"
#include "engine/JobHost.h"
#include "engine/JobMap.h"
#include "engine/MapPlaces.h"
#include "platform/FileSystem.h"
#include "platform/ReservedFile.h"

#include <cstdint>
#include <optional>
#include <string>

// Where one job keeps its rescue map, from before anything is touched to its end: the place is
// held for the job from the start, so that no second job changes it; what an earlier job left
// is read from wherever it is newest; and the map follows a destination that leaves its path
// instead of being made anew where the file was.
class JobRecord {
public:
    enum class Hold {
        Held,            // the place is this job's (or there is none: the map stays in memory)
        TakenElsewhere,  // another job keeps its map there
        UserPlaceRefused // the place the user named cannot hold a map: Error() says why
    };

    // The places of the destination's map; the first that can hold one is held.
    Hold Take(const MapPlaces& places);
    int Error() const { return m_error; }

    // What an earlier job left for this source and a destination of destinationLength bytes
    // (-1: not known yet); read once the place is held.
    const EarlierRescue& ReadEarlier(std::int64_t sourceLength, std::int64_t destinationLength);
    const EarlierRescue& Earlier() const { return m_earlier; }

    // Before a fresh start, and before the destination is emptied: a map that did not fit
    // goes aside as .bad for the user to look at, and every other map of the destination goes.
    void ClearForFreshStart();

    // Makes the job's map, the earlier one when resuming, and names it in the log (and why it
    // is not in its usual place). Without a held place it is kept in memory only.
    JobMap MakeMap(bool resuming, std::int64_t sourceLength, std::int64_t lastBlockSize,
                   const std::string& sourcePath, MapSaver::Flush flush, JobHost& host);
    // Saves the map MakeMap made, before the first read; an earlier map that lay elsewhere
    // goes once this one holds what it held.
    void SaveFirst(JobMap& map, bool resuming, JobHost& host);

    // Whether the job keeps its map on disk, not in memory only.
    bool Kept() const { return !m_place.path.empty(); }

    // The destination left its path (movedTo: where to; empty: gone): a map beside it goes
    // beside the file's new place, else to the state folder, and the log names it.
    void FollowDestination(JobMap& map, FileSystem& files, const std::string& sourcePath,
                           const std::string& destinationPath, const std::string& movedTo,
                           JobHost& host);

private:
    MapPlaces m_places;
    MapPlace m_place;                   // where this job keeps its map; empty path: nowhere
    std::optional<ReservedFile> m_file; // that place, held until the map is made
    std::string m_madeAt;               // the file the map was made in, links followed
    std::string m_earlierPath;          // where the map of an earlier job was looked for
    EarlierRescue m_earlier;
    int m_error = 0; // why the place the job wanted could not take the map
};
