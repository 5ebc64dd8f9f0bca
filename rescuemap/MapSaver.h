#pragma once

#include "rescuemap/MapFile.h"

#include <chrono>
#include <functional>
#include <string>

enum class MapSaveOutcome {
    NotDue,      // the last save is too recent; nothing was done
    Saved,       // the destination was flushed and the map replaced
    Failed,      // not saved, the first failure since the last good save: worth telling once
    FailedAgain, // not saved, and already told
};

// When and how a job saves its rescue map. A map must never claim bytes that are not on the
// destination's storage yet, so each save first flushes the destination and replaces the map
// only when that worked. At the save points the job names (the end of a pass, an abandon, the
// window's close, the end of the job) the map is saved at once; between them at most once per
// interval, so that saving costs little however many blocks a pass has. A failed save is
// tried again at the next save, due or named.
class MapSaver {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds DefaultInterval{30};

    // flushDestination pushes what was written to the destination down to its storage and
    // says whether that worked. The map's header names source and the time of construction.
    MapSaver(std::string mapPath, std::string source, std::function<bool()> flushDestination,
             Clock clock = std::chrono::steady_clock::now,
             std::chrono::steady_clock::duration interval = DefaultInterval);

    // Between save points, after every block: saves when the last attempt is at least the
    // interval ago, and otherwise costs one look at the clock.
    MapSaveOutcome SaveIfDue(const RescueMap& map);

    // At a save point: saves now.
    MapSaveOutcome Save(const RescueMap& map);

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    MapHeader m_header;
    std::function<bool()> m_flushDestination;
    Clock m_clock;
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_lastAttempt;
    bool m_failing = false;
};
