#include "engine/RunPass.h"

#include "engine/NumberFormat.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <memory>
#include <new>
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

// Under "flush after write" the written data goes to the device and the destination is
// closed and opened again, so that what has been copied so far survives a crash.
bool FlushAndReopen(JobState& job) {
    job.destination->FlushToDevice();
    job.destination.reset();
    job.destination = job.files.Open(job.destinationPath, OpenMode::DestinationWrite);
    return job.destination != nullptr;
}

// Returns false when the job must stop: the write or the reopen after it failed.
bool CopyBlock(JobState& job, JobHost& host, std::int64_t offset, std::span<const std::byte> data) {
    // A block counts as copied only once all of it is on the destination: a full disk must
    // never end in "File duplicated".
    if (!job.destination || !job.destination->WriteAt(offset, data)) {
        host.ShowError(StringId::DestinationWriteError);
        Abandon(job, host);
        return false;
    }
    if (job.flushingWrite && !FlushAndReopen(job)) {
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

    // One buffer of the pass's largest block serves every block. When it cannot be had,
    // every block of the pass fails to read, as a failed allocation per block would.
    const std::int64_t largest = std::min(table.BlockSize(), job.fileLength);
    std::unique_ptr<std::byte[]> buffer;
    if (blockCount > 0)
        buffer.reset(new (std::nothrow) std::byte[static_cast<std::size_t>(largest)]);

    for (std::int64_t index = 0; index < blockCount; ++index) {
        const std::int64_t blockNumber = index + 1;
        const std::int64_t position = table.BlockStart(index);
        const std::int64_t length = table.BlockLength(index);
        const std::span<std::byte> block(buffer.get(),
                                         buffer ? static_cast<std::size_t>(length) : 0);

        if (buffer && job.source && job.source->ReadAt(position - 1, block)) {
            if (!CopyBlock(job, host, position - 1, block))
                return;
            table.MarkDone(index);
        } else {
            ++job.readErrors;
            host.BlockFailed(passNumber, blockNumber, position, length, job.readErrors);
            host.AddLogLine(StringId::BlockReadError, FormatCount(blockNumber),
                            FormatCount(position), "");
        }
        host.BlockProcessed(blockNumber, blockCount, position, length, ElapsedSeconds(job));
        host.PumpEvents();
        if (job.abandon) {
            Abandon(job, host);
            return;
        }
    }
    host.PassEnded(blockCount);
}
