/*
 * Keeps one running account of a scan, in which every refusal is final: the first limit reached or
 * the caller's cancellation sets m_stopped and records the reason in the report. Visits and block
 * checks add to a shared work counter, which decides when the progress callback is asked again.
 */
#include "filesystems/ScanBudget.h"

#include <utility>

namespace {
// Units of work (files, or blocks / 256) between two calls of the progress callback.
constexpr std::int64_t kWorkPerCall = 256;
} // namespace

ScanBudget::ScanBudget(const ScanLimits& limits, const ProgressCallback& progress,
                       DamageReport& report)
    : m_limits(limits), m_progress(progress), m_report(report) {}

void ScanBudget::StartVolume(std::int32_t index, std::int32_t count) {
    m_state.volume = index;
    m_state.volumeCount = count;
    m_workSinceAsked = kWorkPerCall; // every volume starts with a word to the caller
    // The answer can be dropped here, since a cancellation stays in m_stopped and the next visit
    // or block check returns false.
    AskToGoOn();
}

bool ScanBudget::VisitFile() {
    if (m_stopped) {
        return false;
    }
    if (m_report.filesVisited >= m_limits.maxFilesVisited) {
        return Stop(PartialWorkLimit);
    }
    ++m_report.filesVisited;
    m_state.filesVisited = m_report.filesVisited;
    ++m_workSinceAsked;
    return AskToGoOn();
}

bool ScanBudget::ExamineBlocks(std::int64_t count) {
    if (m_stopped) {
        return false;
    }
    // Subtracting count from the limit avoids a sum that could overflow, and a refused batch is
    // not added to the total.
    if (m_blocksExamined > m_limits.maxBlocksExamined - count) {
        return Stop(PartialWorkLimit);
    }
    m_blocksExamined += count;
    // The added 1 makes small batches count too: 1000 blocks give 1000 / 256 + 1 = 4 units, and 10
    // blocks give 1.
    m_workSinceAsked += count / 256 + 1;
    return AskToGoOn();
}

bool ScanBudget::AskToGoOn() {
    if (m_stopped) {
        return false;
    }
    if (m_workSinceAsked < kWorkPerCall || !m_progress) {
        return true;
    }
    m_workSinceAsked = 0;
    return m_progress(m_state) || Stop(PartialCancelled);
}

bool ScanBudget::Stop(PartialReason reason) {
    MarkPartial(reason);
    m_stopped = true;
    return false;
}

bool ScanBudget::AddFile(DamagedEntry entry) {
    return Add(m_report.files, std::move(entry));
}

bool ScanBudget::AddStructure(DamagedEntry entry) {
    return Add(m_report.structures, std::move(entry));
}

bool ScanBudget::Add(std::vector<DamagedEntry>& list, DamagedEntry entry) {
    const auto listed =
        static_cast<std::int64_t>(m_report.files.size() + m_report.structures.size());
    // Files and structures share this limit, so many entries of one list leave less room in the
    // other.
    if (listed >= m_limits.maxEntries) {
        return Stop(PartialEntryLimit);
    }
    list.push_back(std::move(entry));
    return true;
}
