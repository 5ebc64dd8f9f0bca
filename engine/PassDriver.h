#pragma once

#include "engine/JobHost.h"
#include "engine/JobState.h"
#include "engine/PassBlocks.h"
#include "engine/Phase.h"
#include "engine/PieceGeometry.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// Runs the passes of a job, whatever phases it orders its reads in: the start of each pass
// (the host told, the phase named in the log, the map's status line), every block through
// PassBlocks, and the end (the map saved, then the summary line). The rescue map (job.map)
// is the one record of what is done; a job that saves none keeps it in memory.
class PassDriver {
public:
    // job.map holds where the job starts from; sizes: the plan, at least one size.
    PassDriver(JobState& job, JobHost& host, const std::vector<std::int32_t>& sizes);

    const PieceGeometry& Geometry() const { return m_geometry; }
    // The map as the phases see it: the job's rescue map, or its view through a domain.
    const RescueMap& Map() const { return m_view ? *m_view : m_job.map->Map(); }
    JobMap& Record() { return *m_job.map; }
    JobHost& Host() { return m_host; }
    JobState& Job() { return m_job; }

    // Until LiftDomain, the phases work on domain alone (ranges in file order, not
    // overlapping): Map shows the rescue map with every range outside it as copied, and no
    // pass ends the job's record as finished.
    void RestrictTo(const std::vector<ByteRange>& domain);
    void LiftDomain();
    // Gives a range a status without a read, in the rescue map and the domain's view.
    void MarkUnread(ByteRange range, MapStatus status);
    // The passes the job now expects, once a phase knows better than at the start.
    void SetPassTotal(int passTotal) { m_passTotal = passTotal; }

    // Tells the host the job starts with passTotal passes, then, from the map, what earlier
    // jobs copied (when tellCopied) and what they could not read.
    void StartJob(int passTotal, bool tellCopied);

    // level: of the plan's geometry whose pieces the pass reads; mapPass: the pass number the
    // map's status line shows; blockCount: the blocks the host is told the pass has.
    void BeginPass(Phase phase, int level, int mapPass, std::int64_t blockCount);
    BlockOutcome Read(ByteRange block) { return ReadBlock(block, false); }
    // The pass reads the blocks of its size in range next, from its start onwards (forwards)
    // or from its end backwards, for as long as they read well: they are read ahead.
    void ExpectRun(ByteRange range, bool forwards = true) {
        m_blocks->Expect({range, m_level, forwards});
    }
    // A piece of the plan's last size, read on its own in a pass of larger blocks: when it
    // fails it is a bad sector, not a block left for trimming.
    BlockOutcome ReadPiece(ByteRange piece) { return ReadBlock(piece, true); }
    // How long the source took to answer the last Read.
    std::chrono::steady_clock::duration LastReadTime() const { return m_blocks->LastReadTime(); }
    // The pass moved on over blocks it does not read now: they count as dealt with by it.
    void PassedOver(std::int64_t blocks) {
        m_blockNumber += blocks;
        m_job.figures.PassedOver(m_blockNumber);
    }
    // After Read: the job ends, whether or not the block was dealt with.
    bool Stopping(BlockOutcome outcome) const {
        return outcome == BlockOutcome::Stopped || m_job.abandon;
    }
    // The blocks that failed in the pass under way.
    std::int64_t ReadErrors() const { return m_job.readErrors; }
    // A pass that ends among failures may end because the source stopped answering: the
    // sectors known good are read again, and if they fail too the job waits for the source
    // and reads those blocks again. False when the job stops instead.
    bool SettleFailures();
    // lastPass: no pass of the job follows, and the map says it finished. False when the job
    // stops instead (SettleFailures).
    bool EndPass(bool lastPass);

    int PassesRun() const { return m_passNumber; }
    // Every piece of the plan's last size that is not copied counts as a whole piece, even a
    // short one at the end of a block.
    std::int64_t LostBytes() const;

    // The ranges of the map with the status, in file order.
    std::vector<ByteRange> RangesWith(MapStatus status) const;
    bool HasStatus(MapStatus status) const { return Map().Total(status) > 0; }
    std::int64_t PiecesIn(const std::vector<ByteRange>& ranges, int level) const;

private:
    // A block that failed since the last that read well: it is read again should the source
    // turn out to have stopped answering rather than failed there.
    struct FailedBlock {
        std::int64_t number;
        ByteRange block;
        bool piece;
        // Its status before it failed: a pass reads what is not copied yet, and a block lies
        // inside one status but where a pass of larger blocks meets one of smaller, where
        // either status keeps it to be read.
        MapStatus before;
    };

    BlockOutcome ReadBlock(ByteRange block, bool piece);
    BlockOutcome ReadNumbered(std::int64_t number, ByteRange block, bool piece);
    // The blocks that failed while the source no longer answered go back to not tried; once the
    // source is back they are read again. False when the job ends instead.
    bool SitOutOutage(std::int64_t offset);
    void RememberFailure(const FailedBlock& failed);
    // Tells the host how much of the domain is copied.
    void TellDomainProgress();

    JobState& m_job;
    JobHost& m_host;
    PieceGeometry m_geometry;
    int m_passTotal = 0;
    int m_passNumber = 0;
    int m_level = 0;                // of the pass under way
    std::int64_t m_blockNumber = 0; // of the last block the pass read or passed over
    std::int64_t m_blockCount = 0;
    std::int64_t m_reads = 0; // blocks the pass tried
    std::optional<PassBlocks> m_blocks;
    std::vector<FailedBlock> m_suspects; // in the order they failed
    std::optional<RescueMap> m_view;     // the map through a domain, while one is set
    std::int64_t m_outsideDomain = 0;    // bytes the view shows as copied for lying outside it
};
