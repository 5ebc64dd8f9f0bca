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

// The read may wait on another thread while the window's events run, and a close of the
// window meanwhile must not close the source under it.
ReadResult ReadSource(JobState& job, BlockReader& reader, std::int64_t offset,
                      std::span<std::byte> block) {
    if (!job.source)
        return ReadResult::Failed;
    struct Reading {
        explicit Reading(JobState& state) : job(state) { job.reading = true; }
        ~Reading() { job.reading = false; }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        JobState& job;
    } reading(job);
    return reader.ReadBlock(*job.source, offset, block);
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
    // The block under way, for the host while its read waits.
    std::int64_t position = 0;
    std::int64_t length = 0;
    BlockReader reader(job.fileLength, job.waiting, [&](std::chrono::milliseconds waited) {
        host.WaitingForRead(position, length, waited.count(), ElapsedSeconds(job));
        host.PumpEvents();
    });

    for (std::int64_t index = 0; index < blockCount; ++index) {
        const std::int64_t blockNumber = index + 1;
        position = table.BlockStart(index);
        length = table.BlockLength(index);
        const std::span<std::byte> block(buffer.get(), static_cast<std::size_t>(length));

        const ReadResult read = ReadSource(job, reader, position - 1, block);
        // Closed while the read waited: the job ends now that it has returned, and closes
        // both files, without another word to the window.
        if (job.windowClosed) {
            job.abandon = true;
            return;
        }
        if (read == ReadResult::Gone) {
            // Every later read would fail at once; going on would only report the rest of
            // the source as lost.
            host.ShowError(StringId::SourceGone);
            Abandon(job, host);
            return;
        }
        if (read == ReadResult::Read) {
            // A reopen of the destination that failed while the read waited has been
            // reported and ends the job; the block has nowhere to go.
            if (!job.destination && job.abandon) {
                Abandon(job, host);
                return;
            }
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
