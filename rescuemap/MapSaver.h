#pragma once

#include "platform/ReservedFile.h"
#include "rescuemap/MapFile.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

enum class MapSaveOutcome {
    NotDue,         // the last save is too recent; nothing was done
    Saved,          // the destination was flushed and the map replaced
    SavedElsewhere, // its place refused it, so the map went to the fallback, its place from now on
    Failed,         // not saved, the first failure since the last good save: worth telling once
    FailedAgain,    // not saved, and already told
};

// When and how a job saves its rescue map. A map must never claim bytes that are not on the
// destination's storage yet, so each save first flushes the destination and replaces the map
// only when that worked. At the save points the job names (its start, the end of a pass, an
// abandon, the window's close, the end of the job) the map is saved at once; between them at
// most once per interval, so that saving costs little however many blocks a pass has. A
// failed save is tried again at the next save, due or named.
//
// The map's file keeps room on its disk for a map of twice the ranges it holds, so that the
// save after a full disk still fits; a map that grows past that room is saved (and its room
// doubled) before the interval is up. When the map's place refuses a save (its folder removed or
// turned read-only), the map goes to the fallback place, once, and stays there.
class MapSaver {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // 0 when everything written to the destination is on its storage; else errno of the flush.
    using Flush = std::function<int()>;
    static constexpr std::chrono::seconds DefaultInterval{30};
    // Room for about 1,500 ranges, however small the map is.
    static constexpr std::size_t LeastRoom = 64 * 1024;

    // file: the map's place, held (ReservedFile::Take). fallback: where the map goes when its
    // place refuses it; empty: nowhere else. The map's header names source and the time of
    // construction.
    MapSaver(ReservedFile file, std::string fallback, std::string source, Flush flushDestination,
             Clock clock = std::chrono::steady_clock::now,
             std::chrono::steady_clock::duration interval = DefaultInterval);

    // Between save points, after every block: when the last attempt is at least the interval
    // ago, or the map has outgrown the room kept for it. Costs one look at the clock.
    bool Due(const RescueMap& map) const;

    // At a save point: saves now.
    MapSaveOutcome Save(const RescueMap& map);

    // From now on the map is saved at file, held; the fallback stays as it was.
    void MoveTo(ReservedFile file);

    const std::string& Path() const { return m_file.Path(); }
    // Of the last save that failed or went elsewhere: where it failed, and errno of why (0
    // when the destination's flush failed without saying why).
    const std::string& FailedPath() const { return m_failedPath; }
    int FailedError() const { return m_failedError; }

private:
    // Replaces the file by text, a map of ranges ranges, keeping room for twice as many.
    bool Replace(ReservedFile& file, const std::string& text, std::size_t ranges);
    bool SaveAtFallback(const std::string& text, std::size_t ranges);
    // How many ranges a map may have to fit in room.
    std::size_t RangesIn(std::size_t room) const;

    ReservedFile m_file;
    std::string m_fallback;
    MapHeader m_header;
    Flush m_flushDestination;
    Clock m_clock;
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_lastAttempt;
    std::size_t m_headerBound;        // the most the lines before the ranges take
    std::size_t m_rangesWithRoom = 0; // the ranges the kept room holds
    std::string m_failedPath;
    int m_failedError = 0;
    bool m_failing = false;
};
