/*
 * Drives block reads pass by pass, and takes back failures that turn out to come from a source
 * that stopped answering. Blocks can be read only between a pass's begin and its end, because the
 * block reader lives just that long. A failed block stays a suspect until a good read or a check
 * of the known-good sectors clears it; an outage gives suspects their earlier status back and
 * reads them again. While a domain is set, a second map stands in for the job's own and has to
 * receive the same marks.
 */
#include "engine/PassDriver.h"

#include "engine/JobLog.h"
#include "engine/SourceOutage.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

FiguresMeter::PassReads FiguresReadIn(Phase phase) {
    // Settled before the traits are asked, so slow areas get their own kind whatever their
    // triesFailed says.
    if (phase == Phase::ReadingSlowAreas)
        return FiguresMeter::PassReads::SlowAreas;
    if (!TraitsOf(phase).triesFailed)
        return FiguresMeter::PassReads::Untried;
    return phase == Phase::Trimming ? FiguresMeter::PassReads::DamageEdges
                                    : FiguresMeter::PassReads::AllDamage;
}

} // namespace

PassDriver::PassDriver(JobState& job, JobHost& host, const std::vector<std::int32_t>& sizes)
    : m_job(job), m_host(host), m_geometry(sizes, job.fileLength) {}

void PassDriver::StartJob(int passTotal, bool tellCopied) {
    m_passTotal = passTotal;
    m_job.figures.Start(m_geometry.LastSize(), std::chrono::steady_clock::now());
    m_host.JobStarted(Map().Length(), passTotal);
    if (tellCopied)
        m_host.CopiedBefore(m_job.map->CopiedRanges());
    Map().ForEachRange([this](const MapRange& range) {
        if (range.status != MapStatus::Copied && range.status != MapStatus::NotTried)
            m_host.CountsAsFailed(range);
    });
    m_job.figures.Tell(m_job.map->Map(), m_host, std::chrono::steady_clock::now());
}

void PassDriver::BeginPass(Phase phase, int level, int mapPass, std::int64_t blockCount) {
    const PhaseTraits traits = TraitsOf(phase);
    const std::int64_t blockSize = m_geometry.SizeAt(level);
    ++m_passNumber;
    m_host.PassStarting(m_passNumber, m_passTotal, blockSize);
    m_host.PhaseStarting(phase);
    if (traits.logLine != 0)
        m_host.AddLogLine(traits.logLine, std::to_string(m_passNumber), "", "");
    m_job.map->PassStarting(mapPass, blockSize, traits.mapPhase);
    m_job.readErrors = 0;
    // A suspect carried over from the pass before would later be taken off an error count that has
    // just restarted at zero.
    m_suspects.clear();
    m_reads = 0;
    m_blockNumber = 0;
    m_blockCount = blockCount;
    m_level = level;
    const auto now = std::chrono::steady_clock::now();
    m_job.figures.PassBegun(blockCount, FiguresReadIn(phase), now);
    m_job.figures.Tell(m_job.map->Map(), m_host, now);
    m_host.PassBegun(blockCount);
    m_blocks.emplace(m_job, m_host, m_passNumber,
                     blockCount > 0 ? std::min(blockSize, m_job.fileLength) : 0, m_geometry);
}

BlockOutcome PassDriver::ReadBlock(ByteRange block, bool piece) {
    ++m_reads;
    ++m_blockNumber;
    return ReadNumbered(m_blockNumber, block, piece);
}

BlockOutcome PassDriver::ReadNumbered(std::int64_t number, ByteRange block, bool piece) {
    BlockOutcome outcome = m_blocks->Process(number, m_blockCount, block, piece);
    // An outage leaves the block unmarked, so the same block is tried again under the same number,
    // as often as the source drops out and returns.
    while (outcome == BlockOutcome::Outage) {
        if (!SitOutOutage(block.start))
            return BlockOutcome::Stopped;
        outcome = m_blocks->Process(number, m_blockCount, block, piece);
    }
    if (outcome == BlockOutcome::Failed)
        RememberFailure({number, block, piece, m_blocks->FailedFrom()});
    else if (outcome == BlockOutcome::Copied)
        m_suspects.clear();
    // A block is marked whole, with one status.
    if (m_view && outcome != BlockOutcome::Stopped) {
        m_view->Mark(block.start, block.length, m_job.map->Map().RangeAt(block.start).status);
        TellDomainProgress();
    }
    return outcome;
}

void PassDriver::RememberFailure(const FailedBlock& failed) {
    // Unbelieved failures are the newest, so the surplus is dropped from the front. If eight
    // separate sectors fail in a row and the check at the eighth finds a known-good sector
    // readable, Unbelieved is 0, believed is 8 and the list empties; a ninth failure gives 1 - 1 =
    // 0 and stays.
    m_suspects.push_back(failed);
    // Failures that the sectors known good have since shown to be real stay failed.
    const auto believed = static_cast<std::ptrdiff_t>(m_suspects.size()) -
                          static_cast<std::ptrdiff_t>(m_job.outage->Signs().Unbelieved());
    if (believed > 0)
        m_suspects.erase(m_suspects.begin(), m_suspects.begin() + believed);
}

bool PassDriver::SitOutOutage(std::int64_t offset) {
    m_blocks->ForgetSource();
    // The list is emptied first because the reads below may add new suspects, or meet another
    // outage. Statuses go back before the wait, so a job that ends there does not leave these
    // blocks marked failed. If blocks 21 to 27 failed and 28 revealed the outage, 21 to 27 are
    // read again here under their old numbers, then the caller repeats 28.
    const std::vector<FailedBlock> withdrawn = std::exchange(m_suspects, {});
    for (const FailedBlock& failed : withdrawn) {
        MarkUnread(failed.block, failed.before);
        --m_job.readErrors;
        m_host.FailureWithdrawn(failed.block, m_job.readErrors);
    }
    if (!m_job.outage->SitOut(offset)) {
        m_job.CloseWindow(m_host);
        return false;
    }
    m_job.figures.Resumed(std::chrono::steady_clock::now());
    for (const FailedBlock& failed : withdrawn) {
        if (Stopping(ReadNumbered(failed.number, failed.block, failed.piece)))
            return false;
    }
    return true;
}

void PassDriver::TellDomainProgress() {
    m_host.FilesProgress(m_view->Total(MapStatus::Copied) - m_outsideDomain,
                         m_view->Length() - m_outsideDomain);
}

void PassDriver::LiftDomain() {
    m_view.reset();
    m_host.FilesProgress(0, 0);
}

void PassDriver::RestrictTo(const std::vector<ByteRange>& domain) {
    // The view is a copy, so later marks must be made in it as well. For a length of 1000 and a
    // domain of 100-200 and 300-400, the gaps 0-100, 200-300 and 400-1000 are marked copied; those
    // 800 bytes are subtracted from both progress figures.
    m_view = m_job.map->Map();
    std::int64_t outsideFrom = 0;
    for (const ByteRange& range : domain) {
        m_view->Mark(outsideFrom, range.start - outsideFrom, MapStatus::Copied);
        outsideFrom = range.End();
    }
    m_view->Mark(outsideFrom, m_view->Length() - outsideFrom, MapStatus::Copied);
    m_outsideDomain = m_view->Length() - TotalLength(domain);
    TellDomainProgress();
}

void PassDriver::MarkUnread(ByteRange range, MapStatus status) {
    m_job.map->MarkUnread(range, status);
    if (m_view)
        m_view->Mark(range.start, range.length, status);
}

bool PassDriver::SettleFailures() {
    if (m_suspects.empty() || m_job.abandon)
        return true;
    // A run too short to trigger a check while reading is checked here, before the pass is closed.
    if (!m_blocks->KnownGoodSectorsFail()) {
        m_suspects.clear();
        return true;
    }
    return SitOutOutage(m_suspects.back().block.start);
}

bool PassDriver::EndPass(bool lastPass) {
    // Must precede the reset: settling may read blocks again through m_blocks.
    const bool settled = SettleFailures();
    m_blocks.reset();
    if (!settled)
        return false;
    m_job.figures.PassEnded();
    m_job.figures.Tell(m_job.map->Map(), m_host, std::chrono::steady_clock::now());
    m_host.PassEnded(m_blockCount);
    // Saved before the summary line: once the log shows a pass ended, the map holds it.
    m_job.map->PassEnded(lastPass && !m_view, m_host);
    LogPassSummary(m_host, m_reads, m_job.readErrors);
    return true;
}

std::int64_t PassDriver::LostBytes() const {
    // With a last size of 512, an uncopied range of 700 bytes from a piece boundary counts as two
    // pieces, 1024 bytes.
    return PiecesIn(Map().RangesToDo(), m_geometry.LastLevel()) * m_geometry.LastSize();
}

std::vector<ByteRange> PassDriver::RangesWith(MapStatus status) const {
    std::vector<ByteRange> ranges;
    Map().ForEachRange([&](const MapRange& range) {
        if (range.status == status)
            ranges.push_back(range);
    });
    return ranges;
}

std::int64_t PassDriver::PiecesIn(const std::vector<ByteRange>& ranges, int level) const {
    std::int64_t pieces = 0;
    for (const ByteRange& range : ranges)
        pieces += m_geometry.PiecesIn(range, level);
    return pieces;
}
