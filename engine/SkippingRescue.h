#pragma once

#include "engine/PassDriver.h"
#include "engine/PhaseOrder.h"
#include "engine/ReadRateWatch.h"
#include "engine/SkipAhead.h"
#include "engine/SlowReads.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The passes of a job that gets the readable data out first and spends as few reads as it can
// inside damaged areas, where every failed read costs the drive seconds or minutes. It ends
// where the plain passes end: every piece of the last size is copied or was tried at that
// size, so the same bytes are lost and the destination is the same, byte for byte.
//
//   1. Copying: the source in file order in blocks of the first size; after a failed block
//      the job skips ahead, further after each failure in a row, and back to the shortest
//      skip after a good read. What it skips stays "not tried". Reads far slower than the
//      source's usual rate (ReadRateWatch) are kept, but the job skips after them as after a
//      failure: a slow zone is left for later like a damaged one.
//   2. Sweeping: the skipped areas, each from the readable data next to it inwards, again
//      skipping after failures and slow reads, back and forth until no skipped area touches
//      readable data that read at the usual rate.
//   3. Trimming: each damaged area, piece by piece at the last size, from its first piece
//      forwards until one fails and from its last backwards until one fails.
//   4. Sweeping again: a skipped area left between failed blocks is probed in its middle,
//      and the halves of one that fails in turn, so that readable data between two damaged
//      areas close together is found with about one failed read per two skips. What is left
//      lies inside a damaged area: it is not read in large blocks but left for the last size.
//   5. Reading the slow areas: the skipped areas next to slow reads, in file order, skipping
//      after failures but no longer after slow reads.
//   6. Scraping: what is left inside the damaged areas, every piece once; readable islands
//      first, by sampling the areas coarse to fine and reading around each readable piece.
//   7. Retrying: the pieces that failed, once more for each repeat of the last size at the
//      end of the plan (once when an earlier job left nothing else to do).
//
// Sizes between the first and the last are never read: they only shape the pieces, as they
// do in the plain passes. Every state lives in the job's rescue map, so a job resumed from
// it goes on where this one stopped; the slow reads are not in it, so a job resumed before
// its slow areas were read takes the skipped areas with readable data on both sides for
// them. A phase with nothing to do is not run; every phase that runs is one pass for the
// host, named in the log.
class SkippingRescue final : public PhaseOrder {
public:
    // The driver's map holds where the job starts from; sectorSize: the source's.
    SkippingRescue(PassDriver& driver, std::int64_t sectorSize);

    int PassTotal() const override { return m_passTotal; }
    bool Run() override;

private:
    // An earlier job stopped while it read the good data: the slow reads it skipped after.
    void RecallSlowReads();

    // One phase of the order: whether the map leaves it work, which makes it the phase a job
    // starts with, and its run, false when the job ends. A pass each, but for the retrying,
    // which is a pass for each retry.
    struct PhaseStep {
        Phase phase;
        bool (*hasWork)(const SkippingRescue& rescue);
        bool (SkippingRescue::*run)();
    };
    // The phases, in the order Run runs them.
    static const std::array<PhaseStep, 7> Steps;

    bool CopyAhead();
    bool SweepSkipped();
    // Sweeps every skipped area next to readable data; false when the job ends.
    bool SweepOpenAreas();
    bool TrimEdges();
    bool ProbeEnclosed();
    bool ReadSlowAreas();
    void HandOverToScraping();
    bool ScrapeInside();
    // Once for each retry while bad sectors are left.
    bool RetryBadSectors();

    // Whether a phase that reads the good data skips ahead after the block: it failed, or,
    // with judgeRate, it read so slowly that it lies in a slow zone.
    bool SkipsAfter(ByteRange block, BlockOutcome outcome, bool judgeRate);
    // Reads the skipped area from one end, skipping after failures and, with judgeRate, after
    // slow reads.
    bool SweepForwards(ByteRange area, bool judgeRate);
    bool SweepBackwards(ByteRange area, bool judgeRate);
    // A failed block or a skipped area, and which of its edges lie next to the ranges asked
    // for: those a sweep enters from, or those trimming reads from.
    struct UntriedEdges {
        ByteRange range;
        MapStatus status = MapStatus::NotTried;
        bool front = false;
        bool back = false;
    };
    bool TrimRange(const UntriedEdges& edges);
    // Every piece of the ranges in file order; false when the job ends.
    bool ReadPieces(const std::vector<ByteRange>& ranges);
    // Scraping: the piece at offset, unless a read got it already, with the island of
    // readable pieces around it when it reads.
    bool ScrapeAround(std::int64_t offset);
    // Reads the cell holding offset; false when the job ends. copied: some piece read.
    bool ScrapeCell(std::int64_t offset, bool& copied);
    bool IsNonScraped(std::int64_t offset) const;
    // The pieces a failed read of one source sector fails together: the sector holding
    // offset when the source's sectors are larger than the last size, else the piece.
    ByteRange CellAt(std::int64_t offset) const;

    void BeginPass(Phase phase, int mapPass, std::int64_t blockCount);
    // False when the job stops instead (PassDriver::SettleFailures).
    bool EndPass();
    ByteRange FirstSizeBlock(std::int64_t offset) const;
    ByteRange PieceAt(std::int64_t offset) const;

    // Not-tried ranges that touch copied data or the source's edge on their left (forwards)
    // or on their right (backwards), where that data was not read slowly.
    std::vector<ByteRange> OpenSkippedAreas(bool forwards) const;
    // A not-tried range next to a slow read.
    bool IsSlowArea(ByteRange area) const;
    // The slow areas in file order, by the zones they make: areas with only slow reads
    // between them are one zone.
    std::vector<std::vector<ByteRange>> SlowZones() const;
    static std::int64_t BytesIn(std::span<const std::vector<ByteRange>> zones);
    // Tells the host the number of zones when it changed.
    void TellSlowZones();
    bool HasOpenSkippedAreas() const;
    // Once no skipped area touches readable data: those still long enough to be probed.
    std::vector<ByteRange> EnclosedAreasToProbe() const;
    // The failed blocks and skipped areas with an edge next to a range whose status
    // neighbour accepts (the source's ends count as copied).
    std::vector<UntriedEdges> EdgesNextTo(bool (*neighbour)(MapStatus)) const;
    std::int64_t FirstSizeBlocks(const std::vector<ByteRange>& ranges) const;
    std::int64_t Pieces(const std::vector<ByteRange>& ranges) const;
    // A piece of the same source sector as failed, which the reader answers from memory.
    bool InFailedSector(ByteRange piece, ByteRange failed) const;
    SkipAhead NewSkipAhead() const;

    PassDriver& m_driver;
    const PieceGeometry& m_geometry;
    ReadRateWatch m_rates;
    SlowReads m_slowReads;
    std::int64_t m_slowZonesTold = 0;
    bool m_skippedSlowArea = false; // in the pass under way
    std::int64_t m_initialSkip;
    std::int64_t m_longestSkip;
    std::int64_t m_sectorSize;
    int m_retries = 0; // retrying passes after scraping
    int m_retriesDone = 0;
    std::size_t m_firstStep = 0; // of Steps
    std::int64_t m_copyFrom = 0; // where a copying pass resumes
    int m_sweeps = 0;            // rounds of sweeping, for the map's status line
    int m_passTotal = 0;
};
