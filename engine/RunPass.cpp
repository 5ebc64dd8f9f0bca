#include "engine/RunPass.h"

#include "engine/BlockReader.h"
#include "engine/NumberFormat.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <memory>
#include <span>

namespace {

std::int64_t ElapsedSeconds(const JobState& job) {
    const auto elapsed = std::chrono::steady_clock::now() - job.startTick;
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

// Ends the pass as an abandon: the window closes (unless it already has) and no further
// block is tried.
void Abandon(JobState& job, JobHost& host) {
    job.abandon = true;
    job.CloseWindow(host);
}

// Returns false when the job must stop: the write, the flush or the reopen after it failed.
bool CopyBlock(JobState& job, JobHost& host, std::int64_t offset, std::span<const std::byte> data) {
    // A block counts as copied only once all of it is on the destination, and under "flush
    // after write" once it is on the device: a full disk must never end in "File duplicated".
    if (!job.destination || !job.destination->WriteAt(offset, data) ||
        (job.flushingWrite && !job.FlushAndCloseDestination())) {
        host.ShowError(StringId::DestinationWriteError);
        Abandon(job, host);
        return false;
    }
    if (!job.flushingWrite)
        return true;
    // Closed and opened again, so that what has been copied so far survives a crash.
    job.destination = job.files.Open(job.destinationPath, OpenMode::DestinationWrite);
    if (!job.destination) {
        host.ShowError(StringId::DestinationOpenError);
        Abandon(job, host);
        return false;
    }
    return true;
}

} // namespace

void RunPass(JobState& job, JobHost& host, int passNumber) {
    BlockTable& table = job.table;
    const std::int64_t blockCount = table.BlockCount();
    job.readErrors = 0;
    host.PassBegun(blockCount);

    // One buffer of the pass's largest block serves every block. Should memory run out here
    // or anywhere else in the job, the job ends as an abandon (CopyJob::RunJob).
    const std::int64_t largest = std::min(table.BlockSize(), job.fileLength);
    std::unique_ptr<std::byte[]> buffer;
    if (blockCount > 0)
        buffer = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(largest));
    BlockReader reader(job.fileLength);

    for (std::int64_t index = 0; index < blockCount; ++index) {
        const std::int64_t blockNumber = index + 1;
        const std::int64_t position = table.BlockStart(index);
        const std::int64_t length = table.BlockLength(index);
        const std::span<std::byte> block(buffer.get(), static_cast<std::size_t>(length));

        const ReadResult read =
            job.source ? reader.ReadBlock(*job.source, position - 1, block) : ReadResult::Failed;
        if (read == ReadResult::Gone) {
            // Every later read would fail at once; going on would only report the rest of
            // the source as lost.
            host.ShowError(StringId::SourceGone);
            Abandon(job, host);
            return;
        }
        if (read == ReadResult::Read) {
            if (!CopyBlock(job, host, position - 1, block))
                return;
            table.MarkDone(index);
        } else {
            ++job.readErrors;
            host.BlockFailed(passNumber, blockNumber, position, length, job.readErrors);
            host.AddLogLine(StringId::BlockReadError, FormatCount(blockNumber),
                            FormatCount(position), "");
        }
        if (job.map)
            job.map->BlockProcessed(position, length, read == ReadResult::Read, host);
        host.BlockProcessed(blockNumber, blockCount, position, length, ElapsedSeconds(job));
        host.PumpEvents();
        if (job.abandon) {
            Abandon(job, host);
            return;
        }
    }
    host.PassEnded(blockCount);
}
