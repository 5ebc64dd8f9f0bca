#include "engine/RunPass.h"

#include "engine/PassBlocks.h"

#include <algorithm>

void RunPass(JobState& job, JobHost& host, int passNumber) {
    BlockTable& table = job.table;
    const std::int64_t blockCount = table.BlockCount();
    job.readErrors = 0;
    host.PassBegun(blockCount);

    PassBlocks blocks(job, host, passNumber,
                      blockCount > 0 ? std::min(table.BlockSize(), job.fileLength) : 0);
    for (std::int64_t index = 0; index < blockCount; ++index) {
        const BlockOutcome outcome = blocks.Process(index + 1, blockCount, table.BlockStart(index),
                                                    table.BlockLength(index));
        if (outcome == BlockOutcome::Copied)
            table.MarkDone(index);
        if (outcome == BlockOutcome::Stopped || job.abandon)
            return;
    }
    host.PassEnded(blockCount);
}
