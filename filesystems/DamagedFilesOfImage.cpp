#include "filesystems/DamagedFilesOfImage.h"

#include "filesystems/DamageStringIds.h"
#include "filesystems/FindDamagedFiles.h"
#include "filesystems/LostRangesOfImage.h"

#include <new>

namespace {

int ProblemOf(LostRangesState state) {
    switch (state) {
    case LostRangesState::Read:
        return 0;
    case LostRangesState::NoMap:
        return DamageStringId::NoMap;
    case LostRangesState::MapNotFitting:
        return DamageStringId::MapNotFitting;
    case LostRangesState::ImageUnreadable:
        return DamageStringId::ImageUnreadable;
    }
    return DamageStringId::ImageUnreadable;
}

int ProblemOf(ScanOutcome outcome) {
    switch (outcome) {
    case ScanOutcome::Done:
        return 0;
    case ScanOutcome::ImageUnreadable:
        return DamageStringId::ImageUnreadable;
    case ScanOutcome::NoFileSystem:
        return DamageStringId::NoFileSystem;
    case ScanOutcome::NotSupported:
        return DamageStringId::NotSupported;
    }
    return DamageStringId::ImageUnreadable;
}

} // namespace

DamagedFilesOfImage CheckImageForDamage(const std::string& imagePath, const std::string& mapPath,
                                        const ScanLimits& limits,
                                        const ProgressCallback& progress) {
    DamagedFilesOfImage check;
    try {
        const LostRangesOfImage lost = ReadLostRanges(imagePath, mapPath);
        check.mapPath = lost.mapPath;
        check.neverTried = lost.neverTried;
        check.problemId = ProblemOf(lost.state);
        check.problemParam =
            lost.state == LostRangesState::ImageUnreadable ? imagePath : lost.mapPath;
        if (check.problemId != 0 || lost.ranges.empty())
            return check;
        check.report = FindDamagedFiles(imagePath, lost.ranges, limits, progress);
        check.problemId = ProblemOf(check.report.outcome);
        check.problemParam = imagePath;
    } catch (const std::bad_alloc&) {
        // A map of millions of ranges read where memory is short: the list stays unmade.
        check.report.partialReasons |= PartialOutOfMemory;
    }
    return check;
}

std::vector<int> PartialNotes(unsigned partialReasons) {
    constexpr unsigned cannotName = PartialDamagedDirectory | PartialCorrupt | PartialUdfNotRead;
    constexpr unsigned stopped = PartialWorkLimit | PartialEntryLimit | PartialCancelled |
                                 PartialOutOfMemory | PartialDepthLimit;
    std::vector<int> notes;
    if ((partialReasons & cannotName) != 0)
        notes.push_back(DamageStringId::MayBeIncomplete);
    if ((partialReasons & stopped) != 0)
        notes.push_back(DamageStringId::StoppedEarly);
    return notes;
}

bool MayHaveDamage(const DamageReport& report) {
    return !report.files.empty() || !report.structures.empty() || report.Partial();
}
