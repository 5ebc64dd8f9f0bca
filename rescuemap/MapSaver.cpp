#include "rescuemap/MapSaver.h"

MapSaver::MapSaver(std::string mapPath, std::string source, std::function<bool()> flushDestination,
                   Clock clock, std::chrono::steady_clock::duration interval)
    : m_path(std::move(mapPath)), m_header{std::move(source), std::chrono::system_clock::now(), {}},
      m_flushDestination(std::move(flushDestination)), m_clock(std::move(clock)),
      m_interval(interval), m_lastAttempt(m_clock()) {}

MapSaveOutcome MapSaver::SaveIfDue(const RescueMap& map) {
    if (m_clock() - m_lastAttempt < m_interval)
        return MapSaveOutcome::NotDue;
    return Save(map);
}

MapSaveOutcome MapSaver::Save(const RescueMap& map) {
    // Every attempt restarts the interval, so that a map that cannot be saved is not tried
    // again after every block.
    m_lastAttempt = m_clock();
    m_header.currentTime = std::chrono::system_clock::now();
    if (m_flushDestination() && SaveMapFile(m_path, map, m_header)) {
        m_failing = false;
        return MapSaveOutcome::Saved;
    }
    const bool told = m_failing;
    m_failing = true;
    return told ? MapSaveOutcome::FailedAgain : MapSaveOutcome::Failed;
}
