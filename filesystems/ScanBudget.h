#pragma once

#include "filesystems/DamageReport.h"
#include "filesystems/ScanLimits.h"

#include <cstdint>

// Counts a scan's work against its limits, asks the progress callback whether to go on,
// and adds entries to the report while there is room. Once it says stop, it keeps saying so.
class ScanBudget {
public:
    ScanBudget(const ScanLimits& limits, const ProgressCallback& progress, DamageReport& report);

    const ScanLimits& Limits() const { return m_limits; }
    void StartVolume(std::int32_t index, std::int32_t count);

    // One more name looked at; false once the scan must stop.
    bool VisitFile();
    // Some lost blocks checked for tables; false once the scan must stop.
    bool ExamineBlocks(std::int64_t count);
    // Lists an entry; false (and the entry dropped) once the list is full.
    bool AddFile(DamagedEntry entry);
    bool AddStructure(DamagedEntry entry);

    void MarkPartial(PartialReason reason) { m_report.partialReasons |= reason; }
    bool Stopped() const { return m_stopped; }

private:
    bool Stop(PartialReason reason);
    bool AskToGoOn();
    bool Add(std::vector<DamagedEntry>& list, DamagedEntry entry);

    const ScanLimits& m_limits;
    const ProgressCallback& m_progress;
    DamageReport& m_report;
    ScanProgress m_state;
    std::int64_t m_blocksExamined = 0;
    std::int64_t m_workSinceAsked = 0;
    bool m_stopped = false;
};
