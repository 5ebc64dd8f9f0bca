/*
 * Marks the job's map and brings it to disk. A pass first sets the status its failures get; saves
 * here all go through Save, which runs the watch, then the saver, then Tell, and Tell clears
 * m_changed only when the map was written.
 */
#include "engine/JobMap.h"

#include "engine/StringIds.h"

JobMap::JobMap(RescueMap map, std::int64_t lastBlockSize, std::optional<MapSaver> saver)
    : m_map(std::move(map)), m_saver(std::move(saver)), m_lastBlockSize(lastBlockSize) {}

std::vector<ByteRange> JobMap::CopiedRanges() const {
    std::vector<ByteRange> copied;
    m_map.ForEachRange([&copied](const MapRange& range) {
        if (range.status == MapStatus::Copied)
            copied.push_back(range);
    });
    return copied;
}

void JobMap::PassStarting(int passNumber, std::int64_t blockSize, MapPhase phase) {
    m_passNumber = passNumber;
    // With a last size of 512, a failed block of 4096 becomes Failed, one of 512 BadSector.
    m_failed = blockSize > m_lastBlockSize ? MapStatus::Failed : MapStatus::BadSector;
    m_phase = phase;
}

void JobMap::PassEnded(bool lastPass, JobHost& host) {
    if (lastPass) {
        // Changes only the phase, keeping the other progress values, and does so before Save so
        // that the finished state reaches the disk.
        MapProgress progress = m_map.Progress();
        progress.phase = MapPhase::Finished;
        m_map.SetProgress(progress);
    }
    Save(host);
}

void JobMap::SaveIfChanged(JobHost& host) {
    if (m_changed)
        Save(host);
}

bool JobMap::Save(JobHost& host) {
    if (!m_saver)
        return false;
    // Must come before the saver runs: the watch may call MoveTo, and this save then already goes
    // to the new place.
    if (m_beforeSave)
        m_beforeSave();
    return Tell(m_saver->Save(m_map), host);
}

void JobMap::MoveTo(ReservedFile file, JobHost& host) {
    if (!m_saver)
        return;
    m_saver->MoveTo(std::move(file));
    host.AddLogLine(StringId::MapLocation, m_saver->Path(), "", "");
}

// Needs m_saver set, which Save has checked.
bool JobMap::Tell(MapSaveOutcome outcome, JobHost& host) {
    const FailureReason reason = ReasonFor(m_saver->FailedError());
    switch (outcome) {
    case MapSaveOutcome::SavedElsewhere:
        host.AddLogLineWithReason(StringId::MapPlaceRefused, m_saver->FailedPath(), reason);
        host.AddLogLine(StringId::MapLocation, m_saver->Path(), "", "");
        [[fallthrough]];
    case MapSaveOutcome::Saved:
        m_changed = false;
        return true;
    // m_changed stays set, so SaveIfChanged tries again.
    case MapSaveOutcome::Failed:
        host.AddLogLine(StringId::MapNotSaved, "", "", "");
        if (reason.Known())
            host.AddLogLineWithReason(StringId::WriteFailed, m_saver->FailedPath(), reason);
        return false;
    case MapSaveOutcome::NotDue:
    case MapSaveOutcome::FailedAgain:
        break;
    }
    return false;
}
