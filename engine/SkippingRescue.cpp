#include "engine/SkippingRescue.h"

#include "engine/JobLog.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <string>

namespace {

// The first skip is at least 64 KiB, more on a large source, so that a long damaged stretch
// is left in few steps; a skip never grows past 1% of the source.
constexpr std::int64_t ShortestSkip = 64 * 1024;
constexpr std::int64_t SkipsPerSource = 100000;
constexpr std::int64_t LongestSkipsPerSource = 100;

std::int64_t AlignUp(std::int64_t value, std::int64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::int64_t AlignDown(std::int64_t value, std::int64_t alignment) {
    return value / alignment * alignment;
}

std::int64_t End(const ByteRange& range) {
    return range.start + range.length;
}

// Neighbours of a failed block or a skipped area, for SkippingRescue::EdgesNextTo.
bool Copied(MapStatus status) {
    return status == MapStatus::Copied;
}

// Neither copied nor a piece that failed at the last size: an edge next to it is untrimmed.
bool Untrimmed(MapStatus status) {
    return status != MapStatus::Copied && status != MapStatus::BadSector;
}

int LogLineOf(PassKind kind) {
    switch (kind) {
    case PassKind::Copying:
        return StringId::PassCopying;
    case PassKind::Sweeping:
        return StringId::PassSweeping;
    case PassKind::Trimming:
        return StringId::PassTrimming;
    case PassKind::Scraping:
        return StringId::PassScraping;
    case PassKind::Retrying:
        break;
    }
    return StringId::PassRetrying;
}

} // namespace

SkippingRescue::SkippingRescue(JobState& job, JobHost& host, const std::vector<std::int32_t>& sizes)
    : m_job(job), m_host(host), m_geometry(sizes, job.fileLength),
      m_initialSkip(
          AlignUp(std::max(ShortestSkip, job.fileLength / SkipsPerSource), m_geometry.FirstSize())),
      m_longestSkip(std::max(m_initialSkip, AlignDown(job.fileLength / LongestSkipsPerSource,
                                                      m_geometry.FirstSize()))),
      m_sectorSize(job.source ? std::max<std::int64_t>(job.source->SectorSize(), 1) : 1) {
    // A plan that ends in the same size more than once retries what failed at it.
    const auto differentFromLast = std::find_if(
        sizes.rbegin(), sizes.rend(), [&](std::int32_t size) { return size != sizes.back(); });
    m_retries = static_cast<int>(differentFromLast - sizes.rbegin()) - 1;

    // Where an earlier job left off: the copying pass goes on where it stopped, any other
    // phase starts again from what the map's states say is left for it.
    const RescueMap& map = job.map->Map();
    const MapProgress& progress = map.Progress();
    m_copyFrom = progress.phase == MapPhase::Copying && progress.pass == 1 ? progress.position
                                                                           : map.Length();
    const bool copyLeft =
        std::ranges::any_of(RangesWith(MapStatus::NotTried),
                            [&](const ByteRange& range) { return End(range) > m_copyFrom; });
    if (copyLeft) {
        m_firstPhase = Phase::Copying;
    } else if (HasOpenSkippedAreas()) {
        m_firstPhase = Phase::Sweeping;
    } else if (HasStatus(MapStatus::Failed)) {
        m_firstPhase = Phase::Trimming;
    } else if (HasStatus(MapStatus::NotTried)) {
        m_firstPhase = Phase::Probing;
    } else if (HasStatus(MapStatus::NonScraped)) {
        m_firstPhase = Phase::Scraping;
    } else if (HasStatus(MapStatus::BadSector)) {
        // Started again after an earlier job ended: its bad sectors are tried once more.
        m_firstPhase = Phase::Retrying;
        m_retries = std::max(m_retries, 1);
    } else {
        // Nothing left: one empty copying pass, as the plain passes run one over nothing.
        m_firstPhase = Phase::Copying;
    }
    m_passTotal = static_cast<int>(Phase::Retrying) - static_cast<int>(m_firstPhase) + m_retries;
}

void SkippingRescue::TellFailedBefore() {
    m_job.map->Map().ForEachRange([this](const MapRange& range) {
        if (range.status != MapStatus::Copied && range.status != MapStatus::NotTried)
            m_host.CountsAsFailed(range.start + 1, range.length);
    });
}

bool SkippingRescue::Run() {
    if (m_firstPhase == Phase::Copying && !CopyAhead())
        return false;
    if (m_firstPhase <= Phase::Sweeping && !SweepSkipped())
        return false;
    if (m_firstPhase <= Phase::Trimming && !TrimEdges())
        return false;
    if (m_firstPhase <= Phase::Probing && !ProbeEnclosed())
        return false;
    HandOverToScraping();
    if (!ScrapeInside())
        return false;
    for (int retry = 1; retry <= m_retries; ++retry) {
        if (!RetryBadSectors(retry))
            return false;
    }
    return true;
}

std::int64_t SkippingRescue::LostBytes() {
    std::vector<ByteRange> lost = m_job.map->Map().RangesToDo();
    return Pieces(lost) * m_geometry.LastSize();
}

// Pass 1: every not-tried block from where the copying stands, in file order. After a failed
// block the next read lies a skip further on; the skip doubles with every failure in a row
// and shrinks back with the first good read, so a long damaged stretch is left after a
// handful of failed reads.
bool SkippingRescue::CopyAhead() {
    std::vector<ByteRange> plan;
    for (ByteRange range : RangesWith(MapStatus::NotTried)) {
        if (End(range) <= m_copyFrom)
            continue;
        const std::int64_t start = std::max(range.start, m_copyFrom);
        plan.push_back({start, End(range) - start});
    }
    BeginPass(PassKind::Copying, m_geometry.FirstSize(), MapPhase::Copying, 1,
              FirstSizeBlocks(plan));
    std::int64_t at = 0;
    std::int64_t skip = m_initialSkip;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::int64_t end = End(plan[i]);
        at = std::max(at, plan[i].start);
        while (at < end) {
            const ByteRange block{at, std::min(End(m_geometry.FirstSizeBlock(at)), end) - at};
            const BlockOutcome outcome = Read(block);
            at = End(block);
            if (outcome == BlockOutcome::Failed) {
                // Where the pass goes on, also for a job that resumes it after a stop now.
                const std::int64_t landing = AlignUp(at + skip, m_geometry.FirstSize());
                m_job.map->MovedTo(landing);
                // The blocks skipped count as dealt with by this pass; a later one reads them.
                for (std::size_t j = i; j < plan.size() && plan[j].start < landing; ++j) {
                    const std::int64_t from = std::max(plan[j].start, at);
                    const std::int64_t to = std::min(End(plan[j]), landing);
                    m_blockNumber += m_geometry.FirstSizeBlocksIn({from, to - from});
                }
                at = landing;
                skip = NextSkip(skip);
            } else {
                skip = m_initialSkip;
            }
            if (Stopping(outcome))
                return false;
        }
    }
    EndPass();
    return true;
}

// Pass 2: the skipped areas, each entered from a side where readable data lies (or the
// source ends): backwards first, which finds the far edge of a long stretch the copying
// jumped over, then forwards, and so on while any skipped area touches readable data. The
// areas left lie between failed blocks.
bool SkippingRescue::SweepSkipped() {
    if (!HasOpenSkippedAreas())
        return true;
    BeginPass(PassKind::Sweeping, m_geometry.FirstSize(), MapPhase::Copying, 2,
              FirstSizeBlocks(RangesWith(MapStatus::NotTried)));
    if (!SweepOpenAreas())
        return false;
    EndPass();
    return true;
}

bool SkippingRescue::SweepOpenAreas() {
    for (bool forwards = false;; forwards = !forwards) {
        std::vector<ByteRange> areas = OpenSkippedAreas(forwards);
        if (areas.empty() && OpenSkippedAreas(!forwards).empty())
            return true;
        if (areas.empty())
            continue;
        // The map's status line counts the sweeps as copying passes 2, 3, ...
        m_job.map->PassStarting(++m_sweeps + 1, m_geometry.FirstSize(), MapPhase::Copying);
        if (forwards) {
            for (const ByteRange& area : areas) {
                if (!SweepForwards(area))
                    return false;
            }
        } else {
            for (auto area = areas.rbegin(); area != areas.rend(); ++area) {
                if (!SweepBackwards(*area))
                    return false;
            }
        }
    }
}

bool SkippingRescue::HasOpenSkippedAreas() const {
    return !OpenSkippedAreas(false).empty() || !OpenSkippedAreas(true).empty();
}

std::vector<ByteRange> SkippingRescue::EnclosedAreasToProbe() const {
    std::vector<ByteRange> areas = RangesWith(MapStatus::NotTried);
    std::erase_if(areas, [this](const ByteRange& area) { return area.length < 2 * m_initialSkip; });
    return areas;
}

bool SkippingRescue::SweepForwards(ByteRange area) {
    std::int64_t skip = m_initialSkip;
    for (std::int64_t at = area.start; at < End(area);) {
        const ByteRange block{at, std::min(End(m_geometry.FirstSizeBlock(at)), End(area)) - at};
        const BlockOutcome outcome = Read(block);
        if (Stopping(outcome))
            return false;
        at = End(block);
        if (outcome == BlockOutcome::Copied) {
            skip = m_initialSkip;
        } else {
            at = AlignUp(at + skip, m_geometry.FirstSize());
            skip = NextSkip(skip);
        }
    }
    return true;
}

bool SkippingRescue::SweepBackwards(ByteRange area) {
    std::int64_t skip = m_initialSkip;
    for (std::int64_t at = End(area); at > area.start;) {
        const std::int64_t start = std::max(m_geometry.FirstSizeBlock(at - 1).start, area.start);
        const BlockOutcome outcome = Read({start, at - start});
        if (Stopping(outcome))
            return false;
        at = start;
        if (outcome == BlockOutcome::Copied) {
            skip = m_initialSkip;
        } else {
            at = AlignDown(at - skip, m_geometry.FirstSize());
            skip = NextSkip(skip);
        }
    }
    return true;
}

// Pass 3: each damaged area from its edges inwards, piece by piece, until a piece fails.
// First the outer edges, where the readable data around the area goes on; then the edges
// inside it, of each failed block and of each skipped area between them, where readable data
// shows between damaged spots close together. A piece that fails here is one the scraping
// would fail on all the same: trimming costs no failed read of its own, it only brings the
// readable pieces out first.
bool SkippingRescue::TrimEdges() {
    if (!HasStatus(MapStatus::Failed))
        return true;
    BeginPass(PassKind::Trimming, m_geometry.LastSize(), MapPhase::Trimming, 1,
              Pieces(RangesWith(MapStatus::Failed)) + Pieces(RangesWith(MapStatus::NotTried)));
    for (bool (*nextTo)(MapStatus) : {Copied, Untrimmed}) {
        for (const UntriedEdges& edges : EdgesNextTo(nextTo)) {
            if (!TrimRange(edges))
                return false;
        }
    }
    EndPass();
    return true;
}

// Reads the pieces of edges.range from its front forwards until one fails, then from its
// back backwards until one fails, never past what the front reached. The pieces of a source
// sector that failed fail with it, from the reader's memory, without a new read.
bool SkippingRescue::TrimRange(const UntriedEdges& edges) {
    std::int64_t lead = edges.range.start;
    const std::int64_t end = End(edges.range);
    if (edges.front) {
        std::optional<ByteRange> failed;
        while (lead < end) {
            const ByteRange block{lead, std::min(End(m_geometry.PieceAt(lead)), end) - lead};
            if (failed && !InFailedSector(block, *failed))
                break;
            const BlockOutcome outcome = Read(block);
            if (Stopping(outcome))
                return false;
            lead = End(block);
            if (outcome == BlockOutcome::Failed && !failed)
                failed = block;
        }
    }
    if (edges.back) {
        std::optional<ByteRange> failed;
        for (std::int64_t trail = end; trail > lead;) {
            const std::int64_t start = std::max(m_geometry.PieceAt(trail - 1).start, lead);
            const ByteRange block{start, trail - start};
            if (failed && !InFailedSector(block, *failed))
                break;
            const BlockOutcome outcome = Read(block);
            if (Stopping(outcome))
                return false;
            trail = start;
            if (outcome == BlockOutcome::Failed && !failed)
                failed = block;
        }
    }
    return true;
}

// Pass 4: a skipped area left between failed blocks may still hold readable data, where two
// damaged areas lie close together. Its middle block is read, and the middle of each half of
// one that fails, down to areas of two skips: about one failed read per two skips of damage.
// Readable data found that way is swept outwards as in pass 2. It comes after trimming, so
// that the readable data at the edges of every damaged area is out before these reads.
bool SkippingRescue::ProbeEnclosed() {
    if (EnclosedAreasToProbe().empty())
        return true;
    BeginPass(PassKind::Sweeping, m_geometry.FirstSize(), MapPhase::Copying, m_sweeps + 2,
              FirstSizeBlocks(RangesWith(MapStatus::NotTried)));
    for (std::vector<ByteRange> areas; !(areas = EnclosedAreasToProbe()).empty();) {
        // An area of two skips or more holds the whole block around its middle.
        for (const ByteRange& area : areas) {
            if (Stopping(Read(m_geometry.FirstSizeBlock(area.start + area.length / 2))))
                return false;
        }
        if (!SweepOpenAreas())
            return false;
    }
    EndPass();
    return true;
}

// What no sweep or probe reached lies inside a damaged area: reading it in large blocks
// would cost one failed read per block, before the pieces of the last size are read there
// anyway. It is left for scraping, and counts as failed; so are the blocks that failed in
// the probes, which no trimming reached.
void SkippingRescue::HandOverToScraping() {
    for (const ByteRange& range : RangesWith(MapStatus::NotTried)) {
        m_job.map->MarkUnread(range, MapStatus::NonScraped);
        m_host.CountsAsFailed(range.start + 1, range.length);
    }
    for (const ByteRange& range : RangesWith(MapStatus::Failed))
        m_job.map->MarkUnread(range, MapStatus::NonScraped);
}

// Pass 5: whatever is left inside the damaged areas.
bool SkippingRescue::ScrapeInside() {
    return ReadEveryPiece(MapStatus::NonScraped, PassKind::Scraping, MapPhase::Scraping, 1);
}

bool SkippingRescue::RetryBadSectors(int retry) {
    if (!HasStatus(MapStatus::BadSector))
        return true;
    ++m_retriesDone;
    return ReadEveryPiece(MapStatus::BadSector, PassKind::Retrying, MapPhase::Retrying, retry);
}

// One pass over the ranges of status, piece by piece in file order; none when there are none.
bool SkippingRescue::ReadEveryPiece(MapStatus status, PassKind kind, MapPhase phase, int mapPass) {
    const std::vector<ByteRange> ranges = RangesWith(status);
    if (ranges.empty())
        return true;
    BeginPass(kind, m_geometry.LastSize(), phase, mapPass, Pieces(ranges));
    for (const ByteRange& range : ranges) {
        for (std::int64_t at = range.start; at < End(range);) {
            const ByteRange block{at, std::min(End(m_geometry.PieceAt(at)), End(range)) - at};
            if (Stopping(Read(block)))
                return false;
            at = End(block);
        }
    }
    EndPass();
    return true;
}

void SkippingRescue::BeginPass(PassKind kind, std::int64_t blockSize, MapPhase phase, int mapPass,
                               std::int64_t blockCount) {
    ++m_passNumber;
    m_host.PassStarting(m_passNumber, m_passTotal, blockSize);
    m_host.PassKindStarting(kind);
    m_host.AddLogLine(LogLineOf(kind), std::to_string(m_passNumber), "", "");
    m_job.map->PassStarting(mapPass, blockSize, phase);
    m_job.readErrors = 0;
    m_reads = 0;
    m_blockNumber = 0;
    m_blockCount = blockCount;
    m_host.PassBegun(blockCount);
    m_blocks.emplace(m_job, m_host, m_passNumber,
                     blockCount > 0 ? std::min(blockSize, m_job.fileLength) : 0);
}

void SkippingRescue::EndPass() {
    m_blocks.reset();
    m_host.PassEnded(m_blockCount);
    // Saved before the summary line: once the log shows a pass ended, the map holds it.
    const bool retriesLeft = m_retriesDone < m_retries && HasStatus(MapStatus::BadSector);
    const bool lastPass = !HasStatus(MapStatus::NotTried) && !HasStatus(MapStatus::Failed) &&
                          !HasStatus(MapStatus::NonScraped) && !retriesLeft;
    m_job.map->PassEnded(lastPass, m_host);
    LogPassSummary(m_host, m_reads, m_job.readErrors);
}

BlockOutcome SkippingRescue::Read(ByteRange block) {
    ++m_reads;
    ++m_blockNumber;
    return m_blocks->Process(m_blockNumber, m_blockCount, block.start + 1, block.length);
}

bool SkippingRescue::Stopping(BlockOutcome outcome) const {
    return outcome == BlockOutcome::Stopped || m_job.abandon;
}

std::vector<ByteRange> SkippingRescue::RangesWith(MapStatus status) const {
    std::vector<ByteRange> ranges;
    m_job.map->Map().ForEachRange([&](const MapRange& range) {
        if (range.status == status)
            ranges.push_back({range.start, range.length});
    });
    return ranges;
}

std::vector<ByteRange> SkippingRescue::OpenSkippedAreas(bool forwards) const {
    std::vector<ByteRange> open;
    for (const UntriedEdges& edges : EdgesNextTo(Copied)) {
        if (edges.status == MapStatus::NotTried && (forwards ? edges.front : edges.back))
            open.push_back(edges.range);
    }
    return open;
}

std::vector<SkippingRescue::UntriedEdges>
SkippingRescue::EdgesNextTo(bool (*neighbour)(MapStatus)) const {
    std::vector<MapRange> all;
    m_job.map->Map().ForEachRange([&all](const MapRange& range) { all.push_back(range); });
    std::vector<UntriedEdges> edges;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].status != MapStatus::Failed && all[i].status != MapStatus::NotTried)
            continue;
        // The source's own edges count as readable data.
        const bool front = i == 0 ? neighbour(MapStatus::Copied) : neighbour(all[i - 1].status);
        const bool back =
            i + 1 == all.size() ? neighbour(MapStatus::Copied) : neighbour(all[i + 1].status);
        if (front || back)
            edges.push_back({{all[i].start, all[i].length}, all[i].status, front, back});
    }
    return edges;
}

bool SkippingRescue::HasStatus(MapStatus status) const {
    return m_job.map->Map().Total(status) > 0;
}

std::int64_t SkippingRescue::FirstSizeBlocks(const std::vector<ByteRange>& ranges) const {
    std::int64_t blocks = 0;
    for (const ByteRange& range : ranges)
        blocks += m_geometry.FirstSizeBlocksIn(range);
    return blocks;
}

std::int64_t SkippingRescue::Pieces(const std::vector<ByteRange>& ranges) {
    std::int64_t pieces = 0;
    for (const ByteRange& range : ranges)
        pieces += m_geometry.PiecesIn(range);
    return pieces;
}

bool SkippingRescue::InFailedSector(ByteRange piece, ByteRange failed) const {
    return m_sectorSize > m_geometry.LastSize() &&
           piece.start >= AlignDown(failed.start, m_sectorSize) &&
           End(piece) <= AlignUp(End(failed), m_sectorSize);
}

std::int64_t SkippingRescue::NextSkip(std::int64_t skip) const {
    return std::min(skip * 2, m_longestSkip);
}
