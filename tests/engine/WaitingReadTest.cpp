// Reads that wait on another thread while the job's own thread goes on: the waiting itself,
// and a job whose window is cancelled or closed while a read waits.
#include "engine/CopyJob.h"
#include "engine/ReadOnWorker.h"
#include "engine/StringIds.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A source that answers at once or takes its time, and says on which thread it was read.
class TimedFile final : public RandomAccessFile {
public:
    bool answersAtOnce = false;
    std::chrono::milliseconds delay{0};
    std::atomic<bool> returned = false; // the last ReadAt has returned
    std::set<std::thread::id> readers;  // threads ReadAt ran on

    std::int64_t Length() override { return 4096; }
    std::int64_t SectorSize() override { return 512; }
    ReadResult ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        returned = false;
        readers.insert(std::this_thread::get_id());
        std::this_thread::sleep_for(delay);
        std::fill(buffer.begin(), buffer.end(), static_cast<std::byte>(offset));
        returned = true;
        return ReadResult::Read;
    }
    std::optional<ReadResult> ReadAtOnce(std::int64_t offset,
                                         std::span<std::byte> buffer) override {
        if (!answersAtOnce)
            return std::nullopt;
        return ReadAt(offset, buffer);
    }
    bool WriteAt(std::int64_t, std::span<const std::byte>) override { return false; }
    bool Empty() override { return false; }
    bool FlushToDevice() override { return false; }
    bool Close() override { return true; }
    int LastError() const override { return 0; }
    FilePlace PlaceNow(const std::string&) override { return {}; }
};

TEST(ReadOnWorkerTest, OnlyReadsThatMustWaitLeaveTheCallingThreadWhichGoesOnMeanwhile) {
    struct Case {
        const char* name;
        bool answersAtOnce;
        std::chrono::milliseconds delay;
        bool onWorker;
        int leastWaits; // calls of whileWaiting at 20 ms intervals
    };
    const std::vector<Case> cases = {
        {"from the cache", true, 0ms, false, 0},
        {"from the cache, however slow", true, 60ms, false, 0},
        {"quick, not cached", false, 0ms, true, 0},
        {"slow", false, 200ms, true, 5},
    };
    ReadOnWorker waiting;
    std::set<std::thread::id> workers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimedFile file;
        file.answersAtOnce = c.answersAtOnce;
        file.delay = c.delay;
        std::vector<std::byte> buffer(512);
        std::vector<std::chrono::milliseconds> waits;
        const std::thread::id caller = std::this_thread::get_id();
        const ReadResult result =
            waiting.Read(file, 7, buffer, [&](std::chrono::milliseconds waited) {
                waits.push_back(waited);
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_FALSE(file.returned) << "called after the read had returned";
            });

        EXPECT_EQ(result, ReadResult::Read);
        EXPECT_EQ(buffer, std::vector<std::byte>(512, std::byte{7}));
        ASSERT_EQ(file.readers.size(), 1u);
        const std::thread::id reader = *file.readers.begin();
        EXPECT_EQ(reader != std::this_thread::get_id(), c.onWorker);
        if (c.onWorker)
            workers.insert(reader);
        EXPECT_GE(static_cast<int>(waits.size()), c.leastWaits);
        EXPECT_TRUE(std::is_sorted(waits.begin(), waits.end()));
        // The last call may come a moment past the delay on a busy machine, where the read
        // itself overran it; that none came after the read had returned is checked above.
        if (!waits.empty()) {
            EXPECT_GE(waits.front(), 15ms);
        }
    }
    EXPECT_EQ(workers.size(), 1u) << "one thread serves every read";
}

TEST(ReadOnWorkerTest, AFailureWhileWaitingComesOutOnlyOnceTheReadHasReturned) {
    TimedFile file;
    file.delay = 150ms;
    ReadOnWorker waiting;
    std::vector<std::byte> buffer(512);
    int calls = 0;
    bool returnedWhenThrown = false;
    try {
        waiting.Read(file, 0, buffer, [&](std::chrono::milliseconds) {
            ++calls;
            throw std::bad_alloc();
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::bad_alloc&) {
        returnedWhenThrown = file.returned;
    }
    EXPECT_TRUE(returnedWhenThrown) << "the read still used the buffer";
    EXPECT_EQ(calls, 1) << "called again after it had failed";
}

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

// A 100,000-byte source read in blocks of 32 KiB, whose second block takes 300 ms to read.
// act runs in the first PumpEvents while that read waits, as a click would.
struct WaitingJob {
    explicit WaitingJob(std::function<void(CopyJob&)> action) : act(std::move(action)) {
        WriteBytes(source, Pattern(100000));
        files.slowRanges = {{40000, 1}};
        files.slowReadDelay = 300ms;
        host.job = &job;
        host.onPump = [this] {
            if (!host.waitingStarts.empty() && !acted) {
                acted = true;
                act(job);
            }
        };
    }
    void Run(bool flushingWrite) {
        job.RunJob(source, destination, {32768},
                   {.emptyDestination = true, .flushingWrite = flushingWrite});
    }

    TempDir dir;
    std::string source = dir.Path("source");
    std::string destination = dir.Path("destination");
    FaultyFileSystem files;
    RecordingHost host;
    ReadOnWorker waiting;
    CopyJob job{host, files, waiting};
    std::function<void(CopyJob&)> act;
    bool acted = false;
};

TEST(WaitingJobTest, TheHostIsToldOfTheBlockWhileItsReadWaits) {
    WaitingJob waiting([](CopyJob&) {});
    waiting.Run(false);

    const std::vector<std::int64_t>& starts = waiting.host.waitingStarts;
    ASSERT_GE(starts.size(), 5u);
    EXPECT_EQ(std::set<std::int64_t>(starts.begin(), starts.end()), std::set<std::int64_t>{32768});
    EXPECT_EQ(ReadBytes(waiting.destination), Pattern(100000));
    EXPECT_EQ(waiting.host.log.back(), "76|1||");
}

TEST(WaitingJobTest, CancelOrCloseWhileAReadWaitsEndsTheJobOnceItHasReturned) {
    struct Case {
        const char* name;
        std::function<void(CopyJob&)> act;
        bool flushingWrite;
        int writeOpensLeft;
        std::size_t copied;      // bytes on the destination afterwards
        int blocksProcessed;     // the waiting block is completed after a Yes, not a close
        std::vector<int> errors; // messages shown
        int closeWindowCalls;    // by the job; a closed window is not closed again
    };
    const auto cancel = [](CopyJob& job) {
        job.RequestCancel();
    };
    const std::vector<Case> cases = {
        {"Cancel, Yes", cancel, false, -1, 65536, 2, {}, 1},
        {"close box", [](CopyJob& job) { job.WindowClosed(); }, false, -1, 32768, 1, {}, 0},
        {"Cancel, Yes, flushing", cancel, true, -1, 65536, 2, {}, 1},
        // Opening and the reopen after block 1 succeed, the reopen after the question fails:
        // said once, and the block read meanwhile has nowhere to go.
        {"Cancel, reopen fails", cancel, true, 2, 32768, 1, {StringId::DestinationOpenError}, 1},
    };
    const std::vector<char> content = Pattern(100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob waiting(c.act);
        waiting.files.writeOpensLeft = c.writeOpensLeft;
        waiting.Run(c.flushingWrite);

        EXPECT_TRUE(waiting.acted);
        EXPECT_EQ(waiting.files.closedWhileReading, 0) << "a file was closed under its reader";
        EXPECT_EQ(waiting.files.openFiles, 0);
        EXPECT_EQ(waiting.files.reads, 2) << "a block was read after the abandon";
        EXPECT_EQ(ReadBytes(waiting.destination),
                  std::vector<char>(content.begin(),
                                    content.begin() + static_cast<std::ptrdiff_t>(c.copied)));
        EXPECT_EQ(waiting.host.blocksProcessed, c.blocksProcessed);
        EXPECT_EQ(waiting.host.errors, c.errors);
        EXPECT_EQ(waiting.host.closeWindowCalls, c.closeWindowCalls);
        EXPECT_TRUE(waiting.host.log.empty()) << "an abandoned job logs no summary";
        // Told at once, and once, that the stop waits for the read under way.
        EXPECT_EQ(std::ranges::count(waiting.host.events, "StoppingAfterRead"), 1);
    }
}

} // namespace
