#include "engine/SkippingRescue.h"

#include <algorithm>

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

// Neighbours of a failed block or a skipped area, for SkippingRescue::EdgesNextTo.
bool Copied(MapStatus status) {
    return status == MapStatus::Copied;
}

// Neither copied nor a piece that failed at the last size: an edge next to it is untrimmed.
bool Untrimmed(MapStatus status) {
    return status != MapStatus::Copied && status != MapStatus::BadSector;
}

} // namespace

SkippingRescue::SkippingRescue(PassDriver& driver, std::int64_t sectorSize)
    : m_driver(driver), m_geometry(driver.Geometry()),
      m_initialSkip(AlignUp(std::max(ShortestSkip, driver.Map().Length() / SkipsPerSource),
                            m_geometry.FirstSize())),
      m_longestSkip(std::max(m_initialSkip, AlignDown(driver.Map().Length() / LongestSkipsPerSource,
                                                      m_geometry.FirstSize()))),
      m_sectorSize(std::max<std::int64_t>(sectorSize, 1)) {
    // A plan that ends in the same size more than once retries what failed at it.
    int level = m_geometry.LastLevel();
    while (level > 0 && m_geometry.SizeAt(level - 1) == m_geometry.LastSize())
        --level;
    m_retries = m_geometry.LastLevel() - level;

    // Where an earlier job left off: the copying pass goes on where it stopped, any other
    // phase starts again from what the map's states say is left for it.
    const RescueMap& map = driver.Map();
    const MapProgress& progress = map.Progress();
    m_copyFrom = progress.phase == MapPhase::Copying && progress.pass == 1 ? progress.position
                                                                           : map.Length();
    if (progress.phase == MapPhase::Copying)
        RecallSlowReads();
    // The job starts with the first phase the map leaves work for; with nothing left, one
    // empty copying pass, as the plain passes run one over nothing.
    const auto first =
        std::ranges::find_if(Steps, [this](const PhaseStep& step) { return step.hasWork(*this); });
    m_firstStep = first == Steps.end() ? 0 : static_cast<std::size_t>(first - Steps.begin());
    // Started again after an earlier job ended: its bad sectors are tried once more.
    if (first != Steps.end() && first->phase == Phase::Retrying)
        m_retries = std::max(m_retries, 1);
    // A pass for each phase from the first, and one for each retry.
    m_passTotal = static_cast<int>(Steps.size() - 1 - m_firstStep) + m_retries;
}

const std::array<SkippingRescue::PhaseStep, 7> SkippingRescue::Steps = {{
    {Phase::CopyingAhead,
     [](const SkippingRescue& rescue) {
         return std::ranges::any_of(
             rescue.m_driver.RangesWith(MapStatus::NotTried),
             [&](const ByteRange& range) { return range.End() > rescue.m_copyFrom; });
     },
     &SkippingRescue::CopyAhead},
    {Phase::Sweeping, [](const SkippingRescue& rescue) { return rescue.HasOpenSkippedAreas(); },
     &SkippingRescue::SweepSkipped},
    {Phase::Trimming,
     [](const SkippingRescue& rescue) { return rescue.m_driver.HasStatus(MapStatus::Failed); },
     &SkippingRescue::TrimEdges},
    {Phase::Probing,
     [](const SkippingRescue& rescue) { return rescue.m_driver.HasStatus(MapStatus::NotTried); },
     &SkippingRescue::ProbeEnclosed},
    {Phase::ReadingSlowAreas,
     [](const SkippingRescue& rescue) { return !rescue.SlowZones().empty(); },
     &SkippingRescue::ReadSlowAreas},
    {Phase::Scraping,
     [](const SkippingRescue& rescue) { return rescue.m_driver.HasStatus(MapStatus::NonScraped); },
     &SkippingRescue::ScrapeInside},
    {Phase::Retrying,
     [](const SkippingRescue& rescue) { return rescue.m_driver.HasStatus(MapStatus::BadSector); },
     &SkippingRescue::RetryBadSectors},
}};

// Slow reads are not in the map. While a job reads the good data, a skip after a failed
// block leaves that block beside the skipped area; a skipped area with copied data on both
// sides was skipped after a slow read, of one of the blocks beside it.
void SkippingRescue::RecallSlowReads() {
    for (const UntriedEdges& edges : EdgesNextTo(Copied)) {
        if (edges.status != MapStatus::NotTried || !edges.front || !edges.back ||
            edges.range.End() > m_copyFrom)
            continue;
        if (edges.range.start > 0)
            m_slowReads.Add(FirstSizeBlock(edges.range.start - 1));
        if (edges.range.End() < m_driver.Map().Length())
            m_slowReads.Add(FirstSizeBlock(edges.range.End()));
    }
}

bool SkippingRescue::Run() {
    TellSlowZones();
    for (std::size_t step = m_firstStep; step < Steps.size(); ++step) {
        if (!(this->*Steps[step].run)())
            return false;
    }
    return true;
}

// Pass 1: every not-tried block from where the copying stands, in file order. After a failed
// block (or a slow one) the next read lies a skip further on; the skip doubles with every
// failure in a row and shrinks back with the first good read, so a long damaged stretch is
// left after a handful of failed reads.
bool SkippingRescue::CopyAhead() {
    std::vector<ByteRange> plan;
    for (ByteRange range : m_driver.RangesWith(MapStatus::NotTried)) {
        if (range.End() <= m_copyFrom)
            continue;
        const std::int64_t start = std::max(range.start, m_copyFrom);
        plan.push_back({start, range.End() - start});
    }
    BeginPass(Phase::CopyingAhead, 1, FirstSizeBlocks(plan));
    std::int64_t at = 0;
    SkipAhead skip = NewSkipAhead();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::int64_t end = plan[i].End();
        at = std::max(at, plan[i].start);
        m_driver.ExpectRun(plan[i]);
        while (at < end) {
            const ByteRange block{at, std::min(FirstSizeBlock(at).End(), end) - at};
            const BlockOutcome outcome = m_driver.Read(block);
            at = block.End();
            if (SkipsAfter(block, outcome, true)) {
                // Where the pass goes on, also for a job that resumes it after a stop now.
                const std::int64_t landing = AlignUp(at + skip.Skip(), m_geometry.FirstSize());
                m_driver.Record().MovedTo(landing);
                // The blocks skipped count as dealt with by this pass; a later one reads them.
                for (std::size_t j = i; j < plan.size() && plan[j].start < landing; ++j) {
                    const std::int64_t from = std::max(plan[j].start, at);
                    const std::int64_t to = std::min(plan[j].End(), landing);
                    m_driver.PassedOver(FirstSizeBlocks({{from, to - from}}));
                }
                at = landing;
            } else {
                skip.ReadWell();
            }
            if (m_driver.Stopping(outcome))
                return false;
        }
    }
    return EndPass();
}

// Pass 2: the skipped areas, each entered from a side where readable data lies (or the
// source ends): backwards first, which finds the far edge of a long stretch the copying
// jumped over, then forwards, and so on while any skipped area touches readable data. The
// areas left lie between failed blocks.
bool SkippingRescue::SweepSkipped() {
    if (!HasOpenSkippedAreas())
        return true;
    BeginPass(Phase::Sweeping, 2, FirstSizeBlocks(m_driver.RangesWith(MapStatus::NotTried)));
    if (!SweepOpenAreas())
        return false;
    return EndPass();
}

bool SkippingRescue::SweepOpenAreas() {
    for (bool forwards = false;; forwards = !forwards) {
        std::vector<ByteRange> areas = OpenSkippedAreas(forwards);
        if (areas.empty() && OpenSkippedAreas(!forwards).empty())
            return true;
        if (areas.empty())
            continue;
        // The map's status line counts the sweeps as copying passes 2, 3, ...
        m_driver.Record().SetPassNumber(++m_sweeps + 1);
        if (forwards) {
            for (const ByteRange& area : areas) {
                if (!SweepForwards(area, true))
                    return false;
            }
        } else {
            for (auto area = areas.rbegin(); area != areas.rend(); ++area) {
                if (!SweepBackwards(*area, true))
                    return false;
            }
        }
    }
}

bool SkippingRescue::HasOpenSkippedAreas() const {
    return !OpenSkippedAreas(false).empty() || !OpenSkippedAreas(true).empty();
}

std::vector<ByteRange> SkippingRescue::EnclosedAreasToProbe() const {
    std::vector<ByteRange> areas = m_driver.RangesWith(MapStatus::NotTried);
    std::erase_if(areas, [this](const ByteRange& area) {
        return area.length < 2 * m_initialSkip || IsSlowArea(area);
    });
    return areas;
}

bool SkippingRescue::SweepForwards(ByteRange area, bool judgeRate) {
    SkipAhead skip = NewSkipAhead();
    m_driver.ExpectRun(area);
    for (std::int64_t at = area.start; at < area.End();) {
        const ByteRange block{at, std::min(FirstSizeBlock(at).End(), area.End()) - at};
        const BlockOutcome outcome = m_driver.Read(block);
        if (m_driver.Stopping(outcome))
            return false;
        at = block.End();
        if (SkipsAfter(block, outcome, judgeRate))
            at = AlignUp(at + skip.Skip(), m_geometry.FirstSize());
        else
            skip.ReadWell();
    }
    return true;
}

bool SkippingRescue::SweepBackwards(ByteRange area, bool judgeRate) {
    SkipAhead skip = NewSkipAhead();
    m_driver.ExpectRun(area, false);
    for (std::int64_t at = area.End(); at > area.start;) {
        const std::int64_t start = std::max(FirstSizeBlock(at - 1).start, area.start);
        const ByteRange block{start, at - start};
        const BlockOutcome outcome = m_driver.Read(block);
        if (m_driver.Stopping(outcome))
            return false;
        at = start;
        if (SkipsAfter(block, outcome, judgeRate))
            at = AlignDown(at - skip.Skip(), m_geometry.FirstSize());
        else
            skip.ReadWell();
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
    if (!m_driver.HasStatus(MapStatus::Failed))
        return true;
    BeginPass(Phase::Trimming, 1,
              Pieces(m_driver.RangesWith(MapStatus::Failed)) +
                  Pieces(m_driver.RangesWith(MapStatus::NotTried)));
    for (bool (*nextTo)(MapStatus) : {Copied, Untrimmed}) {
        for (const UntriedEdges& edges : EdgesNextTo(nextTo)) {
            // A slow zone reads whole, after the damage is trimmed, not piece by piece.
            const bool slow = edges.status == MapStatus::NotTried && IsSlowArea(edges.range);
            if (!slow && !TrimRange(edges))
                return false;
        }
    }
    return EndPass();
}

// Reads the pieces of edges.range from its front forwards until one fails, then from its
// back backwards until one fails, never past what the front reached. The pieces of a source
// sector that failed fail with it, from the reader's memory, without a new read.
bool SkippingRescue::TrimRange(const UntriedEdges& edges) {
    std::int64_t lead = edges.range.start;
    const std::int64_t end = edges.range.End();
    if (edges.front) {
        std::optional<ByteRange> failed;
        while (lead < end) {
            const ByteRange block{lead, std::min(PieceAt(lead).End(), end) - lead};
            if (failed && !InFailedSector(block, *failed))
                break;
            const BlockOutcome outcome = m_driver.Read(block);
            if (m_driver.Stopping(outcome))
                return false;
            lead = block.End();
            if (outcome == BlockOutcome::Failed && !failed)
                failed = block;
        }
    }
    if (edges.back) {
        std::optional<ByteRange> failed;
        for (std::int64_t trail = end; trail > lead;) {
            const std::int64_t start = std::max(PieceAt(trail - 1).start, lead);
            const ByteRange block{start, trail - start};
            if (failed && !InFailedSector(block, *failed))
                break;
            const BlockOutcome outcome = m_driver.Read(block);
            if (m_driver.Stopping(outcome))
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
    BeginPass(Phase::Probing, m_sweeps + 2,
              FirstSizeBlocks(m_driver.RangesWith(MapStatus::NotTried)));
    for (std::vector<ByteRange> areas; !(areas = EnclosedAreasToProbe()).empty();) {
        // An area of two skips or more holds the whole block around its middle.
        for (const ByteRange& area : areas) {
            if (m_driver.Stopping(m_driver.Read(FirstSizeBlock(area.start + area.length / 2))))
                return false;
        }
        if (!SweepOpenAreas())
            return false;
    }
    return EndPass();
}

// Pass 5: the slow zones, once every block that reads at the usual rate is out. Each skipped
// area next to a slow read is read forwards, as a drive reads best; failures still make the
// job skip ahead, since a weak zone is often where sectors start to fail, and what they leave
// goes to scraping with the rest of the damage.
bool SkippingRescue::ReadSlowAreas() {
    const std::vector<std::vector<ByteRange>> zones = SlowZones();
    if (zones.empty())
        return true;
    std::int64_t blocks = 0;
    for (const std::vector<ByteRange>& zone : zones)
        blocks += FirstSizeBlocks(zone);
    BeginPass(Phase::ReadingSlowAreas, ++m_sweeps + 1, blocks);
    for (std::size_t zone = 0; zone < zones.size(); ++zone) {
        for (const ByteRange& area : zones[zone]) {
            if (!SweepForwards(area, false))
                return false;
        }
        m_slowZonesTold = static_cast<std::int64_t>(zones.size() - zone - 1);
        m_driver.Host().SlowAreasPending(m_slowZonesTold);
        m_driver.Job().figures.SlowAreasLeft(
            BytesIn({zones.begin() + static_cast<std::ptrdiff_t>(zone + 1), zones.end()}));
    }
    return EndPass();
}

// What no sweep or probe reached lies inside a damaged area: reading it in large blocks
// would cost one failed read per block, before the pieces of the last size are read there
// anyway. It is left for scraping, and counts as failed; so are the blocks that failed in
// the probes, which no trimming reached.
void SkippingRescue::HandOverToScraping() {
    for (const ByteRange& range : m_driver.RangesWith(MapStatus::NotTried)) {
        m_driver.MarkUnread(range, MapStatus::NonScraped);
        m_driver.Host().CountsAsFailed(range);
    }
    for (const ByteRange& range : m_driver.RangesWith(MapStatus::Failed))
        m_driver.MarkUnread(range, MapStatus::NonScraped);
}

// Pass 6: whatever is left inside the damaged areas, every piece once, in an order that gets
// readable islands out early: a worn stretch where most sectors fail may hold small islands
// that read, and in file order the last of them would come out near the end. Each round reads
// the pieces at the multiples of a stride, halved from round to round, and around each that
// reads, its whole island at once; the last round reads what is left in file order. The
// failing reads are the same as in file order, only their order changes.
bool SkippingRescue::ScrapeInside() {
    HandOverToScraping();
    const std::vector<ByteRange> ranges = m_driver.RangesWith(MapStatus::NonScraped);
    if (ranges.empty())
        return true;
    BeginPass(Phase::Scraping, 1, Pieces(ranges));
    const std::int64_t cell = std::max(m_sectorSize, m_geometry.LastSize());
    const std::int64_t longest = std::ranges::max(ranges, {}, &ByteRange::length).length;
    std::int64_t stride = cell;
    while (stride <= longest / 2)
        stride *= 2;
    for (; stride > cell; stride /= 2) {
        for (const ByteRange& range : m_driver.RangesWith(MapStatus::NonScraped)) {
            for (std::int64_t at = AlignUp(range.start, stride); at < range.End(); at += stride) {
                if (!ScrapeAround(at))
                    return false;
            }
        }
    }
    if (!ReadPieces(m_driver.RangesWith(MapStatus::NonScraped)))
        return false;
    return EndPass();
}

bool SkippingRescue::ScrapeAround(std::int64_t offset) {
    if (!IsNonScraped(offset))
        return true;
    bool copied = false;
    if (!ScrapeCell(offset, copied))
        return false;
    if (!copied)
        return true;
    // The island: onwards, then back, cell by cell until one fails.
    const std::int64_t length = m_driver.Map().Length();
    bool more = true;
    for (std::int64_t at = CellAt(offset).End(); more && at < length && IsNonScraped(at);
         at = CellAt(at).End()) {
        if (!ScrapeCell(at, more))
            return false;
    }
    more = true;
    for (std::int64_t at = CellAt(offset).start; more && at > 0 && IsNonScraped(at - 1);
         at = CellAt(at - 1).start) {
        if (!ScrapeCell(at - 1, more))
            return false;
    }
    return true;
}

bool SkippingRescue::ScrapeCell(std::int64_t offset, bool& copied) {
    const ByteRange cell = CellAt(offset);
    copied = false;
    for (std::int64_t at = cell.start; at < cell.End();) {
        const MapRange range = m_driver.Map().RangeAt(at);
        const std::int64_t end = std::min(range.End(), cell.End());
        if (range.status != MapStatus::NonScraped) {
            at = end;
            continue;
        }
        const ByteRange piece{at, std::min(PieceAt(at).End(), end) - at};
        const BlockOutcome outcome = m_driver.Read(piece);
        if (m_driver.Stopping(outcome))
            return false;
        copied = copied || outcome == BlockOutcome::Copied;
        at = piece.End();
    }
    return true;
}

bool SkippingRescue::IsNonScraped(std::int64_t offset) const {
    return m_driver.Map().RangeAt(offset).status == MapStatus::NonScraped;
}

ByteRange SkippingRescue::CellAt(std::int64_t offset) const {
    if (m_sectorSize <= m_geometry.LastSize())
        return PieceAt(offset);
    const std::int64_t start = AlignDown(offset, m_sectorSize);
    return {start, std::min(start + m_sectorSize, m_driver.Map().Length()) - start};
}

bool SkippingRescue::RetryBadSectors() {
    for (int retry = 1; retry <= m_retries && m_driver.HasStatus(MapStatus::BadSector); ++retry) {
        ++m_retriesDone;
        const std::vector<ByteRange> ranges = m_driver.RangesWith(MapStatus::BadSector);
        BeginPass(Phase::Retrying, retry, Pieces(ranges));
        if (!ReadPieces(ranges) || !EndPass())
            return false;
    }
    return true;
}

bool SkippingRescue::ReadPieces(const std::vector<ByteRange>& ranges) {
    for (const ByteRange& range : ranges) {
        for (std::int64_t at = range.start; at < range.End();) {
            const ByteRange block{at, std::min(PieceAt(at).End(), range.End()) - at};
            if (m_driver.Stopping(m_driver.Read(block)))
                return false;
            at = block.End();
        }
    }
    return true;
}

void SkippingRescue::BeginPass(Phase phase, int mapPass, std::int64_t blockCount) {
    m_skippedSlowArea = false;
    m_driver.BeginPass(phase, TraitsOf(phase).lastSize ? m_geometry.LastLevel() : 0, mapPass,
                       blockCount);
}

bool SkippingRescue::EndPass() {
    // Whether a pass follows depends on what the failures at its end turn out to be.
    if (!m_driver.SettleFailures())
        return false;
    const bool retriesLeft = m_retriesDone < m_retries && m_driver.HasStatus(MapStatus::BadSector);
    const bool lastPass = !m_driver.HasStatus(MapStatus::NotTried) &&
                          !m_driver.HasStatus(MapStatus::Failed) &&
                          !m_driver.HasStatus(MapStatus::NonScraped) && !retriesLeft;
    if (!m_driver.EndPass(lastPass))
        return false;
    if (m_skippedSlowArea)
        m_driver.Host().AddLogLine(StringId::SlowAreasSkipped, std::to_string(SlowZones().size()),
                                   "", "");
    return true;
}

bool SkippingRescue::SkipsAfter(ByteRange block, BlockOutcome outcome, bool judgeRate) {
    if (outcome == BlockOutcome::Failed)
        return true;
    if (!judgeRate || !m_rates.SkipAfter(block.length, m_driver.LastReadTime()))
        return false;
    m_slowReads.Add(block);
    m_driver.Job().figures.SlowRead(block);
    m_skippedSlowArea = true;
    TellSlowZones();
    return true;
}

ByteRange SkippingRescue::FirstSizeBlock(std::int64_t offset) const {
    return m_geometry.PieceAt(offset, 0);
}

ByteRange SkippingRescue::PieceAt(std::int64_t offset) const {
    return m_geometry.PieceAt(offset, m_geometry.LastLevel());
}

std::vector<ByteRange> SkippingRescue::OpenSkippedAreas(bool forwards) const {
    std::vector<ByteRange> open;
    for (const UntriedEdges& edges : EdgesNextTo(Copied)) {
        const bool entered = forwards ? edges.front && !m_slowReads.Holds(edges.range.start - 1)
                                      : edges.back && !m_slowReads.Holds(edges.range.End());
        if (edges.status == MapStatus::NotTried && entered)
            open.push_back(edges.range);
    }
    return open;
}

bool SkippingRescue::IsSlowArea(ByteRange area) const {
    return m_slowReads.Holds(area.start - 1) || m_slowReads.Holds(area.End());
}

std::int64_t SkippingRescue::BytesIn(std::span<const std::vector<ByteRange>> zones) {
    std::int64_t bytes = 0;
    for (const std::vector<ByteRange>& zone : zones)
        bytes += TotalLength(zone);
    return bytes;
}

std::vector<std::vector<ByteRange>> SkippingRescue::SlowZones() const {
    std::vector<std::vector<ByteRange>> zones;
    std::int64_t previousEnd = -1;
    for (const ByteRange& area : m_driver.RangesWith(MapStatus::NotTried)) {
        if (!IsSlowArea(area))
            continue;
        if (previousEnd < 0 || !m_slowReads.Covers({previousEnd, area.start - previousEnd}))
            zones.emplace_back();
        zones.back().push_back(area);
        previousEnd = area.End();
    }
    return zones;
}

void SkippingRescue::TellSlowZones() {
    const std::vector<std::vector<ByteRange>> zones = SlowZones();
    m_driver.Job().figures.SlowAreasLeft(BytesIn(zones));
    if (static_cast<std::int64_t>(zones.size()) != m_slowZonesTold)
        m_driver.Host().SlowAreasPending(m_slowZonesTold = static_cast<std::int64_t>(zones.size()));
}

std::vector<SkippingRescue::UntriedEdges>
SkippingRescue::EdgesNextTo(bool (*neighbour)(MapStatus)) const {
    std::vector<MapRange> all;
    m_driver.Map().ForEachRange([&all](const MapRange& range) { all.push_back(range); });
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

std::int64_t SkippingRescue::FirstSizeBlocks(const std::vector<ByteRange>& ranges) const {
    return m_driver.PiecesIn(ranges, 0);
}

std::int64_t SkippingRescue::Pieces(const std::vector<ByteRange>& ranges) const {
    return m_driver.PiecesIn(ranges, m_geometry.LastLevel());
}

bool SkippingRescue::InFailedSector(ByteRange piece, ByteRange failed) const {
    return m_sectorSize > m_geometry.LastSize() &&
           piece.start >= AlignDown(failed.start, m_sectorSize) &&
           piece.End() <= AlignUp(failed.End(), m_sectorSize);
}

SkipAhead SkippingRescue::NewSkipAhead() const {
    return {m_initialSkip, m_longestSkip};
}
