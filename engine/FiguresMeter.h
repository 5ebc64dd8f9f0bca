#pragma once

#include "engine/JobFigures.h"
#include "engine/RateMeter.h"
#include "rescuemap/ByteRange.h"

#include <chrono>
#include <cstdint>

class JobHost;

// Times a job's reads and draws its figures from its rescue map: what is done is what the map
// holds, what is left takes the time the job's own reads took. Every block read costs a few
// operations; the figures themselves cost a walk over the map's ranges, at most every
// TellInterval.
//
// The time left adds up what the map leaves:
//   - bytes not tried, at the rate of the good reads: those of the pass under way once it has
//     timed enough of them (a pass reads one kind of area: the good data, the slow zones),
//     else those of the job; outside the pass over them, the slow zones left for later at the
//     rate of the reads that found them slow;
//   - bytes that failed, and bytes not tried between two failed areas, at the time a pass
//     that reads all of what failed took per byte (where sectors fail one by one it reads
//     the good ones among them quickly); before such a pass, a failing read for every piece
//     of the plan's last size, as each is read alone in the end. A pass that only trims the
//     edges of the damage says nothing of its inside.
// It is a range, for the reads ahead will not all take the mean.
class FiguresMeter {
public:
    using Clock = std::chrono::steady_clock;

    // How often the host is told the figures while the job runs.
    static constexpr std::chrono::milliseconds TellInterval{100};
    // A kind of read is timed this many times before the time left rests on it.
    static constexpr std::int64_t LeastTimedReads = 16;

    // lastSize: the plan's last block size.
    void Start(std::int64_t lastSize, Clock::time_point now);
    // What a pass reads, for what its reads tell of the time left.
    enum class PassReads {
        Untried,     // what was not tried yet
        SlowAreas,   // the slow zones left for later
        AllDamage,   // every piece of what failed
        DamageEdges, // what failed, from its edges until a piece fails
    };
    void PassBegun(std::int64_t blockCount, PassReads reads, Clock::time_point now);
    // The pass moved on over blocks it does not read: blocksDone of its blocks, read or
    // passed over, are dealt with.
    void PassedOver(std::int64_t blocksDone) { m_passDone = blocksDone; }
    // Block blockNumber of the pass (from 1, counting those passed over) was dealt with:
    // copied, or its read failed. A block read again after an outage keeps its number.
    void BlockDone(std::int64_t blockNumber, ByteRange block, bool copied, Clock::time_point now);
    // Every block of the pass is dealt with.
    void PassEnded() { m_passDone = m_passBlocks; }
    // The block just dealt with read well, at a fraction of the usual rate.
    void SlowRead(ByteRange block) {
        m_slowReads.Add(static_cast<double>(block.length), m_lastBlockSeconds);
    }
    // The untried bytes of the slow zones the job left for later.
    void SlowAreasLeft(std::int64_t bytes) { m_slowBytesLeft = bytes; }
    // The job waited for the source to come back: that time is no read's.
    void Resumed(Clock::time_point now) { m_lastEvent = now; }
    // Nothing is left to do: the time left is zero, the rate no longer shown, and unreadable
    // is what the job's outcome says it lost (LostBytes: a short last piece counts whole).
    void Finish(std::int64_t lostBytes) {
        m_finished = true;
        m_lostBytes = lostBytes;
    }

    JobFigures Figures(const RescueMap& map, Clock::time_point now);
    // Tells the host the figures when TellInterval has passed since it was told last.
    void TellIfDue(const RescueMap& map, JobHost& host, Clock::time_point now);
    void Tell(const RescueMap& map, JobHost& host, Clock::time_point now);

private:
    // Reads timed together: how many, their bytes and the seconds they took.
    struct Timed {
        std::int64_t reads = 0;
        double bytes = 0;
        double seconds = 0;

        void Add(double more, double secondsTaken) {
            ++reads;
            bytes += more;
            seconds += secondsTaken;
        }
        bool Enough() const { return reads >= LeastTimedReads && bytes > 0; }
        double SecondsPerByte() const { return seconds / bytes; }
    };

    std::optional<TimeLeft> EstimateTimeLeft(const RescueMap& map) const;

    std::int64_t m_lastSize = 1;
    std::int64_t m_passDone = 0;
    std::int64_t m_passBlocks = 0;
    PassReads m_passReads = PassReads::Untried;
    std::int64_t m_copiedByJob = 0;
    // Time since the last block (or the pass's start) goes to the block dealt with next.
    Clock::time_point m_lastEvent;
    Clock::time_point m_lastTold;
    bool m_told = false;
    Timed m_goodReads;           // of the job, in passes that read what was not tried
    Timed m_passGoodReads;       // of the pass under way, when it reads what was not tried
    Timed m_failingReads;        // of the job: bytes count one a read
    Timed m_failedAreaReads;     // of the last pass that read all damage, with enough reads
    Timed m_passFailedAreaReads; // of the pass under way, when it reads all damage
    Timed m_slowReads;           // the reads that found slow zones
    double m_lastBlockSeconds = 0;
    std::int64_t m_slowBytesLeft = 0;
    RateMeter m_rate;
    bool m_finished = false;
    std::int64_t m_lostBytes = 0;
};
