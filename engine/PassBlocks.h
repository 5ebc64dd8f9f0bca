#pragma once

#include "engine/InFlightReader.h"
#include "engine/JobHost.h"
#include "engine/JobState.h"
#include "rescuemap/RescueMap.h"

#include <chrono>
#include <cstdint>

enum class BlockOutcome {
    Copied,  // read, written to the destination and marked in the map
    Failed,  // could not be read: counted, logged and marked; nothing written
    Stopped, // the job ends before the block was dealt with (window closed, write failed)
    Outage,  // the source stopped answering: nothing written or marked; the block is read
             // again once it is back
};

// What every pass does with each block it reads, whatever order it reads them in: the read
// through the job's waiting (the source's sectors read at most once while this object
// lives, the blocks of an announced run read ahead), the write, the mark in the rescue map, the
// host's notifications, the pumping of events and the abandon check. One object per pass.
class PassBlocks {
public:
    // largestBlock: no block of the pass is longer; geometry: the plan's, for the runs.
    PassBlocks(JobState& job, JobHost& host, int passNumber, std::int64_t largestBlock,
               const PieceGeometry& geometry);
    // The reader calls back into this object while a read waits.
    PassBlocks(const PassBlocks&) = delete;
    PassBlocks& operator=(const PassBlocks&) = delete;

    // The block, blockNumber of blockCount as the host is told. A failed block adds one to
    // job.readErrors. After Copied or Failed the job ends all the same when job.abandon is
    // set: the user abandoned it while the block was read.
    // piece: a piece of the plan's last size (JobMap::BlockProcessed).
    BlockOutcome Process(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                         bool piece = false);
    // The blocks the pass reads next, while they read well (InFlightReader).
    void Expect(const ReadRun& run) { m_reader.Expect(run); }
    // Before the source closes: nothing of it stays in flight or remembered.
    void ForgetSource() { m_reader.Forget(); }
    // True when the sectors known good fail too: the source stopped answering. False, and the
    // failures so far are believed, when one of them reads.
    bool KnownGoodSectorsFail();
    // How long the source took to answer the last block's read.
    std::chrono::steady_clock::duration LastReadTime() const { return m_readTime; }
    // After Failed: the block's status in the map before it was marked failed.
    MapStatus FailedFrom() const { return m_failedFrom; }

private:
    void Abandon();
    // After a failed read: true when the source stopped answering rather than failed here.
    bool StoppedAnswering(ByteRange block);
    bool WriteBlock(ByteRange block, std::span<const std::byte> bytes);

    JobState& m_job;
    JobHost& m_host;
    const int m_passNumber;
    ByteRange m_block; // the block under way, for the host while its read waits
    std::chrono::steady_clock::duration m_readTime{};
    MapStatus m_failedFrom = MapStatus::NotTried;
    bool m_toldStopping = false; // the host heard that the job stops once a read returns
    InFlightReader m_reader;
};
