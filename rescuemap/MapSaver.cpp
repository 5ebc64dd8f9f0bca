/*
 * Carries out a job's map saves: flush the destination, format the map, replace the file, and on
 * refusal try the fallback. The room kept on disk is tracked as a number of ranges, which lets Due
 * ask for a save before the map outgrows it. Save, SaveAtFallback and MoveTo keep that number in
 * step with the file in use.
 */
#include "rescuemap/MapSaver.h"

#include "platform/UserFolders.h"

#include <algorithm>
#include <filesystem>
#include <utility>

// Members are initialized in the order the class declares them, and several use earlier ones: the
// last attempt needs m_clock, the header bound needs m_header, and the range count needs both the
// bound and m_file. The first interval runs from construction.
MapSaver::MapSaver(ReservedFile file, std::string fallback, std::string source,
                   Flush flushDestination, Clock clock,
                   std::chrono::steady_clock::duration interval)
    : m_file(std::move(file)),
      m_fallback(std::move(fallback)), m_header{std::move(source),
                                                std::chrono::system_clock::now(),
                                                {}},
      m_flushDestination(std::move(flushDestination)), m_clock(std::move(clock)),
      m_interval(interval), m_lastAttempt(m_clock()),
      // The comments and the status line: the text of a map without ranges, with a line's
      // worth to spare for the status line's numbers and the times.
      m_headerBound(FormatMap(RescueMap(0), m_header).size() + MaxMapLineBytes),
      m_rangesWithRoom(RangesIn(m_file.Room())) {}

bool MapSaver::Due(const RescueMap& map) const {
    return map.RangeCount() > m_rangesWithRoom || m_clock() - m_lastAttempt >= m_interval;
}

MapSaveOutcome MapSaver::Save(const RescueMap& map) {
    // Every attempt restarts the interval, so that a map that cannot be saved is not tried
    // again after every block.
    m_lastAttempt = m_clock();
    m_header.currentTime = std::chrono::system_clock::now();
    const int flushError = m_flushDestination();
    // When the flush fails, the fallback is not tried either: the map would claim bytes that may
    // not be on storage, wherever it was written.
    if (flushError == 0) {
        const std::string text = FormatMap(map, m_header);
        if (Replace(m_file, text, map.RangeCount())) {
            m_failing = false;
            return MapSaveOutcome::Saved;
        }
        // Noted before the fallback is tried, because a successful SaveAtFallback puts another
        // file into m_file.
        m_failedPath = m_file.Path();
        m_failedError = m_file.Error();
        if (SaveAtFallback(text, map.RangeCount())) {
            m_failing = false;
            return MapSaveOutcome::SavedElsewhere;
        }
    } else {
        m_failedPath = m_file.Path();
        m_failedError = flushError;
    }
    // Two failures, a success and another failure give Failed, FailedAgain, Saved, Failed.
    const bool told = m_failing;
    m_failing = true;
    return told ? MapSaveOutcome::FailedAgain : MapSaveOutcome::Failed;
}

bool MapSaver::Replace(ReservedFile& file, const std::string& text, std::size_t ranges) {
    // With a header bound of 400, a map of 2000 ranges asks for 400 + 2 * 2000 * 42 = 168,400
    // bytes, room for 4000 ranges. A map of 100 would need 8,800 and gets LeastRoom.
    const std::size_t room = std::max(LeastRoom, m_headerBound + 2 * ranges * MaxMapLineBytes);
    if (!file.Replace(text, room))
        return false;
    m_rangesWithRoom = RangesIn(file.Room());
    return true;
}

std::size_t MapSaver::RangesIn(std::size_t room) const {
    // The sizes are unsigned, so a room below the bound would wrap to a huge count. With 0
    // instead, Due is true as soon as the map has a range.
    return room > m_headerBound ? (room - m_headerBound) / MaxMapLineBytes : 0;
}

bool MapSaver::SaveAtFallback(const std::string& text, std::size_t ranges) {
    if (m_fallback.empty())
        return false;
    // Taking the path out of m_fallback first makes this the one attempt, whether it works or not.
    ReservedFile fallback(std::exchange(m_fallback, {}));
    // The order matters: the folder must exist before the file is taken, and the file must be held
    // before it is replaced. m_file changes after all three have worked, so a failure leaves the
    // map's place as it was.
    if (!MakePrivateFolders(std::filesystem::path(fallback.Path()).parent_path().string()) ||
        fallback.Take(LeastRoom) != ReservedFile::Claim::Held || !Replace(fallback, text, ranges))
        return false;
    m_file = std::move(fallback);
    return true;
}

void MapSaver::MoveTo(ReservedFile file) {
    m_file = std::move(file);
    // Due would otherwise go on comparing the map with the room of the file before. The room is
    // read from m_file because file has been moved from.
    m_rangesWithRoom = RangesIn(m_file.Room());
}
