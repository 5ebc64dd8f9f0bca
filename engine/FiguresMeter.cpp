/*
 * Turns the time between a job's blocks into rates and sets them against what the rescue map
 * leaves to read. BlockDone files a block's seconds by the kind of pass that PassBegun announced
 * and by whether the block was copied; EstimateTimeLeft then picks a rate for the untried bytes
 * and one for the damage. Start must come first, and PassBegun before the blocks of its pass,
 * since both set the moment from which the next block is timed.
 */
#include "engine/FiguresMeter.h"

#include "engine/JobHost.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the reads ahead may stray from the mean of those timed, either way.
constexpr double Spread = 0.2;

bool FailedStatus(MapStatus status) {
    return status != MapStatus::Copied && status != MapStatus::NotTried;
}

double Seconds(FiguresMeter::Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// What the map leaves to read: untried bytes, and the damage (failed ranges, and untried
// ranges between two failed ones, most likely damaged as well) in bytes and in pieces of the
// plan's last size. Bad sectors are done with.
struct WorkLeft {
    std::int64_t untriedBytes = 0;
    std::int64_t damagedBytes = 0;
    std::int64_t damagedPieces = 0;
};

// Holds an untried range back until the range after it shows whether it lies between two failures.
// With lastSize 512, the ranges Failed 1024, NotTried 700, BadSector 512, NotTried 300 give 1724
// damaged bytes in 2 + 2 pieces and 300 untried bytes: the bad sector encloses the 700 but adds
// nothing itself.
WorkLeft WorkLeftIn(const RescueMap& map, std::int64_t lastSize) {
    WorkLeft left;
    const auto addDamage = [&left, lastSize](std::int64_t length) {
        left.damagedBytes += length;
        left.damagedPieces += (length + lastSize - 1) / lastSize;
    };
    bool afterFailed = false;
    std::int64_t untried = 0; // the untried range seen last, until what follows it is known
    map.ForEachRange([&](const MapRange& range) {
        const bool failed = FailedStatus(range.status);
        if (range.status == MapStatus::NotTried) {
            untried = range.length;
            return;
        }
        if (afterFailed && failed)
            addDamage(untried);
        else
            left.untriedBytes += untried;
        untried = 0;
        if (failed && range.status != MapStatus::BadSector)
            addDamage(range.length);
        afterFailed = failed;
    });
    // An untried range at the end of the map has no failure after it, so it is not damage.
    left.untriedBytes += untried;
    return left;
}

} // namespace

void FiguresMeter::Start(std::int64_t lastSize, Clock::time_point now) {
    *this = FiguresMeter();
    // At least 1, as WorkLeftIn divides by it.
    m_lastSize = std::max<std::int64_t>(lastSize, 1);
    m_lastEvent = now;
    m_rate.Restart(now, 0);
}

void FiguresMeter::PassBegun(std::int64_t blockCount, PassReads reads, Clock::time_point now) {
    // A pass with too few timed reads of damage leaves the rate of an earlier one standing.
    if (m_passFailedAreaReads.Enough())
        m_failedAreaReads = m_passFailedAreaReads;
    m_passFailedAreaReads = {};
    m_passGoodReads = {};
    m_passReads = reads;
    m_passBlocks = blockCount;
    m_passDone = 0;
    m_lastEvent = now;
}

void FiguresMeter::BlockDone(std::int64_t blockNumber, ByteRange block, bool copied,
                             Clock::time_point now) {
    const double seconds = Seconds(now - m_lastEvent);
    m_lastBlockSeconds = seconds;
    m_lastEvent = now;
    m_passDone = std::max(m_passDone, blockNumber);
    const auto bytes = static_cast<double>(block.length);
    // A failing read is entered as one byte, so SecondsPerByte of m_failingReads means seconds per
    // read and is multiplied by pieces, not bytes.
    if (copied)
        m_copiedByJob += block.length;
    else
        m_failingReads.Add(1, seconds);
    // Copied and failed blocks both count here, so the rate is that of getting through damage as a
    // whole.
    if (m_passReads == PassReads::AllDamage) {
        m_passFailedAreaReads.Add(bytes, seconds);
    } else if (m_passReads != PassReads::DamageEdges && copied) {
        m_goodReads.Add(bytes, seconds);
        m_passGoodReads.Add(bytes, seconds);
    }
}

// Gives nothing while a kind of read it needs has too few timings. A sum of 100 seconds comes out
// as 80 to 120.
std::optional<TimeLeft> FiguresMeter::EstimateTimeLeft(const RescueMap& map) const {
    if (m_finished)
        return TimeLeft{};
    const WorkLeft left = WorkLeftIn(map, m_lastSize);
    std::int64_t untried = left.untriedBytes;
    double seconds = 0;
    // Once the pass over the slow areas has timed enough good reads, their rate serves for the
    // untried bytes and no slow share is split off.
    const bool passTimesSlowAreas = m_passReads == PassReads::SlowAreas && m_passGoodReads.Enough();
    if (untried > 0 && !passTimesSlowAreas && m_slowReads.reads > 0 && m_slowReads.bytes > 0) {
        // m_slowBytesLeft stays as it was set while the map's untried bytes shrink, hence the cap.
        const std::int64_t slowBytes = std::min(m_slowBytesLeft, untried);
        seconds += static_cast<double>(slowBytes) * m_slowReads.SecondsPerByte();
        untried -= slowBytes;
    }
    if (untried > 0) {
        const Timed& good = m_passGoodReads.Enough() ? m_passGoodReads : m_goodReads;
        if (!good.Enough())
            return std::nullopt;
        seconds += static_cast<double>(untried) * good.SecondsPerByte();
    }
    // With only failing reads timed, at 3 seconds each, 4 damaged pieces add 12 seconds.
    if (left.damagedBytes > 0) {
        const Timed& tried =
            m_passFailedAreaReads.Enough() ? m_passFailedAreaReads : m_failedAreaReads;
        if (tried.Enough())
            seconds += static_cast<double>(left.damagedBytes) * tried.SecondsPerByte();
        else if (m_failingReads.Enough())
            seconds += static_cast<double>(left.damagedPieces) * m_failingReads.SecondsPerByte();
        else
            return std::nullopt;
    }
    return TimeLeft{seconds * (1 - Spread), seconds * (1 + Spread)};
}

// Each call also gives the rate meter a sample, so this is more than a query.
JobFigures FiguresMeter::Figures(const RescueMap& map, Clock::time_point now) {
    m_rate.Sample(now, m_copiedByJob);
    return {.sourceLength = map.Length(),
            .copied = map.Total(MapStatus::Copied),
            .unreadable = m_finished ? m_lostBytes : UnreadableBytes(map),
            .notTried = map.Total(MapStatus::NotTried),
            .passBlocksDone = m_passDone,
            .passBlocks = m_passBlocks,
            .rate = m_finished ? std::nullopt : m_rate.BytesPerSecond(),
            .timeLeft = EstimateTimeLeft(map),
            .finished = m_finished};
}

void FiguresMeter::TellIfDue(const RescueMap& map, JobHost& host, Clock::time_point now) {
    if (!m_told || now - m_lastTold >= TellInterval)
        Tell(map, host, now);
}

// Ignores the interval but starts it anew, so the next TellIfDue waits from here.
void FiguresMeter::Tell(const RescueMap& map, JobHost& host, Clock::time_point now) {
    m_told = true;
    m_lastTold = now;
    host.FiguresChanged(Figures(map, now));
}
