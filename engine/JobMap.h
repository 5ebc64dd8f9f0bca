#pragma once

#include "engine/JobHost.h"
#include "rescuemap/MapSaver.h"
#include "rescuemap/RescueMap.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The rescue map of a running job. Every block a pass processes is marked in it: '+' when it
// was copied, '*' when it failed at a size larger than the plan's last (a later pass tries it
// again), '-' when it failed at the last. It is saved through a MapSaver: at the job's save
// points, and between them when the saver finds a save due. A save that fails is told once
// (line 113, then where and why) until one works again; the copy goes on, and the next save
// tries again. A map that its place refused and that went elsewhere says where. A job that
// needs the map to plan its reads but keeps none has it without a saver: never saved.
class JobMap {
public:
    // map: where the job starts from; lastBlockSize: the plan's last size.
    JobMap(RescueMap map, std::int64_t lastBlockSize, std::optional<MapSaver> saver);

    const RescueMap& Map() const { return m_map; }
    // Where the map is saved; empty when it is kept in memory only.
    std::string Path() const { return m_saver ? m_saver->Path() : std::string(); }

    // Runs before every save: the job looks whether the destination the map describes is
    // still where it writes it, and may move the map elsewhere (MoveTo) first.
    void WatchBeforeSaving(std::function<void()> watch) { m_beforeSave = std::move(watch); }
    // From now on the map is saved at file, held; the log names it (line 114).
    void MoveTo(ReservedFile file, JobHost& host);

    // The ranges the map holds as copied, in file order.
    std::vector<ByteRange> CopiedRanges() const;

    // phase and passNumber: what the map's status line says while the pass runs.
    void PassStarting(int passNumber, std::int64_t blockSize, MapPhase phase);
    // The pass goes on as another round of its phase: the status line counts it.
    void SetPassNumber(int passNumber) { m_passNumber = passNumber; }

    // After each block of a pass: marks it and saves when an interval has passed since the
    // last save. O(1) amortized, and allocates nothing unless it saves. piece: a piece of the
    // last size read on its own, which is a bad sector when it fails, whatever the pass's size.
    void BlockProcessed(ByteRange block, bool copied, JobHost& host, bool piece = false) {
        const MapStatus failed = piece ? MapStatus::BadSector : m_failed;
        m_map.Mark(block.start, block.length, copied ? MapStatus::Copied : failed);
        m_map.SetProgress({block.End(), m_phase, m_passNumber});
        m_changed = true;
        if (m_saver && m_saver->Due(m_map))
            Save(host);
    }

    // The pass goes on at offset (0-based) without reading what lies before it.
    void MovedTo(std::int64_t offset) {
        m_map.SetProgress({std::min(offset, m_map.Length()), m_phase, m_passNumber});
    }

    // Gives a range a status without a read: a conclusion drawn from the reads around it.
    void MarkUnread(ByteRange range, MapStatus status) {
        m_changed = m_map.Mark(range.start, range.length, status) || m_changed;
    }

    // At the end of a pass that was not abandoned; lastPass: the job has no pass left.
    void PassEnded(bool lastPass, JobHost& host);

    // Before the files close, for whatever reason: saves what changed since the last save.
    void SaveIfChanged(JobHost& host);

    // Saves now: at the job's start, so that the record is on disk before the first block is
    // read, and at its save points. True when it was saved where Path() says.
    bool Save(JobHost& host);

private:
    // True for a save that worked.
    bool Tell(MapSaveOutcome outcome, JobHost& host);

    RescueMap m_map;
    std::optional<MapSaver> m_saver;
    std::function<void()> m_beforeSave;
    std::int64_t m_lastBlockSize;
    // What a block that fails in the pass becomes: a later pass retries one larger than the
    // plan's last size.
    MapStatus m_failed = MapStatus::Failed;
    std::int32_t m_passNumber = 1;
    MapPhase m_phase = MapPhase::Copying;
    bool m_changed = false; // marked since the last save that worked
};
