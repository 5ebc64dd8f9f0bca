#include "engine/JobRecord.h"

#include "engine/StringIds.h"
#include "platform/NumberFormat.h"
#include "platform/UserFolders.h"
#include "rescuemap/MapFile.h"

#include <filesystem>

namespace {

// Takes a place for a map: its folders are made first where they are the program's own.
ReservedFile::Claim TakePlace(const MapPlace& place, ReservedFile& file) {
    if (place.kind == MapPlace::StateFolder &&
        !MakePrivateFolders(std::filesystem::path(place.path).parent_path().string()))
        return ReservedFile::Claim::Failed;
    return file.Take(MapSaver::LeastRoom);
}

} // namespace

JobRecord::Hold JobRecord::Take(const MapPlaces& places) {
    m_places = places;
    if (m_places.usual.path.empty())
        return Hold::Held; // no place at all: MakeMap says so
    m_place = m_places.usual;
    ReservedFile file(m_place.path);
    ReservedFile::Claim claim = TakePlace(m_place, file);
    if (claim == ReservedFile::Claim::Failed) {
        m_error = file.Error();
        // The user named the place: nothing is touched until it can hold the map.
        if (m_place.kind == MapPlace::UserChosen)
            return Hold::UserPlaceRefused;
        // A folder that may not be written cannot hold the map: the fallback does.
        m_place = m_places.fallback;
        file = ReservedFile(m_place.path);
        claim = m_place.path.empty() ? ReservedFile::Claim::Failed : TakePlace(m_place, file);
    }
    if (claim == ReservedFile::Claim::Taken)
        return Hold::TakenElsewhere;
    if (claim == ReservedFile::Claim::Failed) {
        m_place = {};
        return Hold::Held;
    }
    m_file = std::move(file);
    return Hold::Held;
}

const EarlierRescue& JobRecord::ReadEarlier(std::int64_t sourceLength,
                                            std::int64_t destinationLength) {
    // The earlier job may have had to keep its map in the fallback; the newer map is the one
    // to go on from, wherever this job keeps its own.
    if (Kept()) {
        m_earlierPath = NewerMapPath(m_places);
        m_earlier = ReadEarlierRescue(m_earlierPath, sourceLength, destinationLength);
    }
    return m_earlier;
}

void JobRecord::ClearForFreshStart() {
    if (m_earlier.state == MapFileState::NotFitting)
        KeepBadMapFile(m_earlierPath);
    DiscardMaps(m_places);
}

JobMap JobRecord::MakeMap(bool resuming, std::int64_t sourceLength, std::int64_t lastBlockSize,
                          const std::string& sourcePath, MapSaver::Flush flush, JobHost& host) {
    RescueMap map = resuming ? std::move(*m_earlier.map) : RescueMap(sourceLength);
    if (!m_file)
        return JobMap(std::move(map), lastBlockSize, std::nullopt);
    if (m_place.path != m_places.usual.path)
        host.AddLogLineWithReason(StringId::MapPlaceRefused, m_places.usual.path,
                                  ReasonFor(m_error));
    m_madeAt = m_file->Path();
    host.AddLogLine(StringId::MapLocation, m_madeAt, "", "");
    if (m_earlier.state == MapFileState::NotFitting)
        host.AddLogLine(StringId::MapNotFitting, "", "", "");
    if (resuming)
        host.AddLogLine(StringId::MapResumed, FormatCount(map.Total(MapStatus::Copied)), "", "");
    // A map that its usual place refuses mid-job goes to the fallback, unless it is there.
    std::string fallback =
        m_place.path == m_places.usual.path ? m_places.fallback.path : std::string();
    MapSaver saver(std::move(*m_file), std::move(fallback), sourcePath, std::move(flush));
    m_file.reset();
    return JobMap(std::move(map), lastBlockSize, std::move(saver));
}

void JobRecord::SaveFirst(JobMap& map, bool resuming, JobHost& host) {
    // Until the resumed map is saved here, the one it came from is the record.
    if (map.Save(host) && resuming && m_earlierPath != m_place.path)
        DiscardMapFile(m_earlierPath);
}

void JobRecord::FollowDestination(JobMap& map, FileSystem& files, const std::string& sourcePath,
                                  const std::string& destinationPath, const std::string& movedTo,
                                  JobHost& host) {
    // Only the map beside the file follows it, and only while it is still kept there.
    if (m_place.kind != MapPlace::BesideDestination || map.Path() != m_madeAt)
        return;
    const MapPlace next = PlaceAfterDestinationLeft(files, sourcePath, destinationPath, movedTo);
    ReservedFile file(next.path);
    if (!next.path.empty() && TakePlace(next, file) == ReservedFile::Claim::Held) {
        m_place = next;
        m_madeAt = file.Path();
        map.MoveTo(std::move(file), host);
    }
}
