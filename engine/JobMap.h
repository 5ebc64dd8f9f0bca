#pragma once

#include "engine/JobHost.h"
#include "engine/MapSaver.h"
#include "engine/RescueMap.h"
#include "engine/SourceRange.h"

#include <cstdint>
#include <string>
#include <vector>

// The rescue map of a running job. Every block a pass processes is marked in it: '+' when it
// was copied, '*' when it failed at a size larger than the plan's last (a later pass tries it
// again), '-' when it failed at the last. It is saved through a MapSaver: at the job's save
// points, and between them at most once per interval. A save that fails is told once (line
// 113) until one works again; the copy goes on, and the next save tries again.
class JobMap {
public:
    // map: where the job starts from; lastBlockSize: the plan's last size.
    JobMap(RescueMap map, std::int64_t lastBlockSize, MapSaver saver);

    const std::string& Path() const { return m_saver.Path(); }

    // The ranges the map holds as copied, and those still to do, in file order.
    std::vector<SourceRange> CopiedRanges() const;
    std::vector<SourceRange> RangesToDo() const;

    void PassStarting(int passNumber, std::int64_t blockSize);

    // After each block of a pass (1-based position): marks it and saves when an interval has
    // passed since the last save. O(1) amortized, and allocates nothing unless it saves.
    void BlockProcessed(std::int64_t position, std::int64_t length, bool copied, JobHost& host) {
        const MapStatus failed =
            m_blockSize > m_lastBlockSize ? MapStatus::Failed : MapStatus::BadSector;
        m_map.Mark(position - 1, length, copied ? MapStatus::Copied : failed);
        m_map.SetProgress({position - 1 + length, MapPhase::Copying, m_passNumber});
        m_changed = true;
        Tell(m_saver.SaveIfDue(m_map), host);
    }

    // At the end of a pass that was not abandoned; lastPass: the job has no pass left.
    void PassEnded(bool lastPass, JobHost& host);

    // Before the files close, for whatever reason: saves what changed since the last save.
    void SaveIfChanged(JobHost& host);

private:
    void Save(JobHost& host);
    void Tell(MapSaveOutcome outcome, JobHost& host);

    RescueMap m_map;
    MapSaver m_saver;
    std::int64_t m_lastBlockSize;
    std::int64_t m_blockSize = 0;
    std::int32_t m_passNumber = 1;
    bool m_changed = false; // marked since the last save that worked
};
