#include "engine/PassBlocks.h"

#include "engine/SourceOutage.h"
#include "engine/StringIds.h"
#include "platform/NumberFormat.h"

#include <span>
#include <vector>

namespace {

std::int64_t ElapsedSeconds(const JobState& job, std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - job.startTick;
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

} // namespace

// The reader's buffers are made for the pass's largest block. Should memory run out here or
// anywhere else in the job, the job ends as an abandon (CopyJob::RunJob).
PassBlocks::PassBlocks(JobState& job, JobHost& host, int passNumber, std::int64_t largestBlock,
                       const PieceGeometry& geometry)
    : m_job(job), m_host(host), m_passNumber(passNumber),
      m_reader(
          job.fileLength, job.waiting,
          [this](std::chrono::milliseconds waited) {
              const auto now = std::chrono::steady_clock::now();
              m_host.WaitingForRead(m_block, waited.count(), ElapsedSeconds(m_job, now));
              m_job.figures.TellIfDue(m_job.map->Map(), m_host, now);
              m_host.PumpEvents();
              // The user is told at once that the stop waits for the drive, and only once.
              if (m_job.abandon && !m_toldStopping) {
                  m_toldStopping = true;
                  m_host.StoppingAfterRead();
              }
          },
          geometry, largestBlock) {}

BlockOutcome PassBlocks::Process(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                                 bool piece) {
    // Stopped between two blocks (a save found the destination gone): nothing more is read.
    if (m_job.abandon) {
        Abandon();
        return BlockOutcome::Stopped;
    }
    m_block = block;
    const auto readStarted = std::chrono::steady_clock::now();
    // The read may wait while the window's events run; a stop meanwhile only sets flags,
    // and the files stay open until the job ends, after this read has returned.
    const InFlightReader::Block got = m_reader.Read(*m_job.source, block);
    const ReadResult read = got.result;
    const auto readEnded = std::chrono::steady_clock::now();
    m_readTime = readEnded - readStarted;
    // Closed while the read waited: the job ends now that it has returned, and closes
    // both files, without another word to the window.
    if (m_job.windowClosed) {
        m_job.abandon = true;
        return BlockOutcome::Stopped;
    }
    // Every later read would fail at once; going on would only report the rest of the source
    // as lost.
    if (read == ReadResult::Gone || (read == ReadResult::Failed && StoppedAnswering(block)))
        return BlockOutcome::Outage;
    if (read == ReadResult::Read) {
        m_job.outage->ReadWell(block, got.bytes, readEnded);
        // A reopen of the destination that failed while the read waited has been
        // reported and ends the job; the block has nowhere to go.
        if (!m_job.destination && m_job.abandon) {
            Abandon();
            return BlockOutcome::Stopped;
        }
        if (!WriteBlock(block, got.bytes))
            return BlockOutcome::Stopped;
    } else {
        m_failedFrom = m_job.map->Map().RangeAt(block.start).status;
        ++m_job.readErrors;
        m_host.BlockFailed(m_passNumber, blockNumber, block, m_job.readErrors);
        // People count bytes from 1.
        m_host.AddLogLine(StringId::BlockReadError, FormatCount(blockNumber),
                          FormatCount(block.start + 1), "");
    }
    m_job.map->BlockProcessed(block, read == ReadResult::Read, m_host, piece);
    const auto now = std::chrono::steady_clock::now();
    m_job.figures.BlockDone(blockNumber, block, read == ReadResult::Read, now);
    m_job.figures.TellIfDue(m_job.map->Map(), m_host, now);
    m_host.BlockProcessed(blockNumber, blockCount, block, ElapsedSeconds(m_job, now));
    m_host.PumpEvents();
    if (read != ReadResult::Read && m_job.outage->SilentTooLong())
        m_job.abandon = true;
    if (m_job.abandon)
        Abandon();
    return read == ReadResult::Read ? BlockOutcome::Copied : BlockOutcome::Failed;
}

bool PassBlocks::StoppedAnswering(ByteRange block) {
    return m_job.outage->Signs().Failed(block) && KnownGoodSectorsFail();
}

bool PassBlocks::KnownGoodSectorsFail() {
    OutageSigns& signs = m_job.outage->Signs();
    // A source that never read well has nothing to compare with: its failures are damage.
    if (signs.KnownGood().empty())
        return false;
    std::vector<std::byte> bytes;
    for (const OutageSigns::Sector& sector : signs.KnownGood()) {
        bytes.resize(sector.bytes.size());
        const ReadResult read =
            m_job.waiting.Read(*m_job.source, sector.offset, bytes,
                               [this](std::chrono::milliseconds) { m_host.PumpEvents(); });
        if (read == ReadResult::Read) {
            signs.FailuresBelieved();
            return false;
        }
    }
    return true;
}

// Ends the pass as an abandon: the window closes (unless it already has) and no further
// block is tried.
void PassBlocks::Abandon() {
    m_job.abandon = true;
    m_job.CloseWindow(m_host);
}

// Returns false when the job must stop: the write, the flush or the reopen after it failed.
bool PassBlocks::WriteBlock(ByteRange block, std::span<const std::byte> data) {
    // A block counts as copied only once all of it is on the destination, and under "flush
    // after write" once it is on the device: a full disk must never end in "File duplicated".
    if (!m_job.destination || !m_job.destination->WriteAt(block.start, data) ||
        (m_job.flushingWrite && !m_job.FlushAndCloseDestination())) {
        // Which write failed and why, in the log that stays; the message says it again.
        const FailureReason reason = ReasonFor(m_job.DestinationError());
        if (reason.Known())
            m_host.AddLogLineWithReason(StringId::WriteFailed, m_job.destinationPath, reason);
        m_host.ShowError({StringId::DestinationWriteError, "", reason});
        Abandon();
        return false;
    }
    // Closed and opened again, so that what has been copied so far survives a crash.
    if (m_job.flushingWrite && !m_job.ReopenDestination(m_host)) {
        Abandon();
        return false;
    }
    return true;
}
