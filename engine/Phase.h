#pragma once

#include "engine/StringIds.h"
#include "rescuemap/RescueMap.h"

// Every way of ordering the reads is a run of phases of one engine over the rescue map; each
// pass of a job is one phase. The plain passes read everything not copied yet, one pass per
// size of the plan; skipping damaged areas first runs the other phases, in the order they
// stand here; reading the files first runs the structures' phase, then the skipping
// phases over the files, then over the rest.
enum class Phase {
    ReadingStructures, // files first: the partition table and file systems' own tables
    Dividing,          // plain, first pass: what is not copied, in blocks of the first size
    Splitting,         // plain, later pass: what is not copied, each block cut at the pass's size
    CopyingAhead,      // the source in file order, skipping ahead after each failed block
    Sweeping,          // the skipped areas, from the readable data around them inwards
    Trimming,          // each damaged area from its edges inwards, until a piece fails
    Probing,           // skipped areas between failed blocks, from their middles outwards
    ReadingSlowAreas,  // the areas skipped because the source read them slowly, in file order
    Scraping,          // whatever is left inside the damaged areas, piece by piece
    Retrying,          // the pieces that failed at the last size, once more
};

// What a phase is, for the job's record, its log and its host.
struct PhaseTraits {
    MapPhase mapPhase; // the map's status character while the phase runs
    int logLine;       // the line that names the phase as it starts; 0 for none
    bool lastSize;     // reads pieces of the plan's last size, not blocks of one of its sizes
    bool triesFailed;  // reads what failed before rather than what was not tried
    bool inFileOrder;  // its reads only ever move forwards through the source
};

constexpr PhaseTraits TraitsOf(Phase phase) {
    switch (phase) {
    case Phase::ReadingStructures:
        return {MapPhase::Copying, StringId::PassReadingStructures, false, false, false};
    case Phase::Dividing:
        return {MapPhase::Copying, 0, false, false, true};
    case Phase::Splitting:
        return {MapPhase::Copying, 0, false, true, true};
    case Phase::CopyingAhead:
        return {MapPhase::Copying, StringId::PassCopying, false, false, true};
    case Phase::Sweeping:
        return {MapPhase::Copying, StringId::PassSweeping, false, false, false};
    case Phase::Probing:
        return {MapPhase::Copying, StringId::PassSweeping, false, false, false};
    case Phase::ReadingSlowAreas:
        return {MapPhase::Copying, StringId::PassReadingSlowAreas, false, false, true};
    case Phase::Trimming:
        return {MapPhase::Trimming, StringId::PassTrimming, true, true, false};
    case Phase::Scraping:
        return {MapPhase::Scraping, StringId::PassScraping, true, true, false};
    case Phase::Retrying:
        break;
    }
    return {MapPhase::Retrying, StringId::PassRetrying, true, true, true};
}
