#include "engine/CopyJob.h"

#include "engine/StringIds.h"
#include "tests/engine/FiguresChecks.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <new>

namespace {

using Log = std::vector<std::string>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

class CopyJobTest : public testing::Test {
protected:
    TempDir dir;
    FaultyFileSystem files;
    RecordingHost host;
    CopyJob job{host, files};
    std::string source = dir.Path("source");
    std::string destination = dir.Path("destination");

    CopyJobTest() { host.job = &job; }

    void Run(const std::vector<std::int32_t>& sizes = DefaultSizes, bool emptyDestination = true,
             bool flushingWrite = false) {
        job.RunJob(source, destination, sizes,
                   {.emptyDestination = emptyDestination, .flushingWrite = flushingWrite});
    }

    // Every block of the last size that could be read equals the source; every other byte
    // is `before`'s (zero past its end). The sizes used here divide each other, so the last
    // pass's blocks lie on multiples of its size.
    void ExpectCopiedExceptBadBlocks(const std::vector<char>& content,
                                     const std::vector<char>& before, std::int64_t lastSize) {
        const std::vector<char> after = ReadBytes(destination);
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto offset = static_cast<std::int64_t>(i);
            const bool bad = files.TouchesBadRange(offset - offset % lastSize, lastSize);
            const char expected = !bad && i < content.size() ? content[i]
                                  : i < before.size()        ? before[i]
                                                             : '\0';
            ASSERT_EQ(after[i], expected) << "at offset " << i;
        }
    }
};

TEST_F(CopyJobTest, WorkedCasesLogEveryPassAndTheOutcome) {
    struct Case {
        const char* name;
        std::size_t fileLength;
        std::vector<FaultyFileSystem::Range> bad;
        std::vector<std::int32_t> sizes;
        Log log;
    };
    const std::vector<Case> cases = {
        {"AllGood", 100000, {}, DefaultSizes, {"75|4|4|100.00%", "76|1||"}},
        {"OneBadSector",
         100000,
         {{39936, 512}},
         DefaultSizes,
         {"92|2|32,769|", "75|3|4|75.00%", "92|1|32,769|", "75|3|4|75.00%", "92|4|38,913|",
          "75|3|4|75.00%", "92|3|39,937|", "75|3|4|75.00%", "77|512|0.51%|"}},
        {"LastBytesBad",
         100000,
         {{99840, 160}},
         DefaultSizes,
         {"92|4|98,305|", "75|3|4|75.00%", "92|1|98,305|", "75|0|1|0.00%", "92|1|98,305|",
          "75|0|1|0.00%", "92|4|99,841|", "75|3|4|75.00%", "77|512|0.51%|"}},
        {"FirstBytesBad",
         100000,
         {{0, 1}},
         DefaultSizes,
         {"92|1|1|", "75|3|4|75.00%", "92|1|1|", "75|3|4|75.00%", "92|1|1|", "75|3|4|75.00%",
          "92|1|1|", "75|3|4|75.00%", "77|512|0.51%|"}},
        {"SmallFileAllBad", 100, {{0, 100}}, {512}, {"92|1|1|", "75|0|1|0.00%", "77|100|100.00%|"}},
        {"EmptySource", 0, {}, DefaultSizes, {"75|0|0|100.00%", "76|1||"}},
        {"RepeatedSizeRetriesOnlyFailures",
         8192,
         {{3000, 100}},
         {2048, 2048},
         {"92|2|2,049|", "75|3|4|75.00%", "92|1|2,049|", "75|0|1|0.00%", "77|2,048|25.00%|"}},
        {"LateSuccess",
         65536,
         {{40000, 10}},
         {65536, 512},
         {"92|1|1|", "75|0|1|0.00%", "92|79|39,937|", "75|127|128|99.22%", "77|512|0.78%|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, files);
        caseHost.job = &caseJob;
        files.badRanges = c.bad;
        const std::vector<char> content = Pattern(c.fileLength);
        WriteBytes(source, content);
        std::filesystem::remove(destination);

        caseJob.RunJob(source, destination, c.sizes, {.emptyDestination = true});

        EXPECT_EQ(caseHost.log, c.log);
        EXPECT_TRUE(caseHost.errors.empty());
        ExpectFiguresAgreeWithTheLog(caseHost, static_cast<std::int64_t>(c.fileLength));
        EXPECT_EQ(caseHost.closeWindowCalls, 0);
        EXPECT_EQ(files.openFiles, 0);
        ExpectCopiedExceptBadBlocks(content, {}, c.sizes.back());
    }
}

TEST_F(CopyJobTest, ReportsPassesAndFailuresToTheHost) {
    WriteBytes(source, Pattern(100000));
    files.badRanges = {{39936, 512}};
    Run({32768, 512});
    const Log expected = {"JobStarted 100000 2",
                          "PassStarting 1/2 32768",
                          "Phase Dividing",
                          "PassBegun 4",
                          "BlockFailed 1 2 32768 32768 1",
                          "PassEnded 4",
                          "PassStarting 2/2 512",
                          "Phase Splitting",
                          "PassBegun 64",
                          "BlockFailed 2 15 39936 512 1",
                          "PassEnded 64",
                          "JobFinished failed"};
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(host.blocksProcessed, 4 + 64);
    EXPECT_EQ(files.reads, 4 + 64) << "every block is read exactly once per pass";
}

TEST_F(CopyJobTest, EmptyDestinationDecidesWhatAnOldLongerDestinationKeeps) {
    const std::vector<char> content = Pattern(100000);
    const std::vector<char> old(150000, 'o');
    const struct {
        const char* name;
        bool emptyDestination;
        std::vector<FaultyFileSystem::Range> bad;
        std::size_t expectedLength;
    } cases[] = {
        {"KeptOldBytesAndLength", false, {{39936, 512}}, 150000},
        {"EmptiedGapReadsAsZeros", true, {{39936, 512}}, 100000},
        {"EmptiedNeverExtendedPastLastWrite", true, {{99840, 160}}, 99840},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(source, content);
        WriteBytes(destination, old);
        files.badRanges = c.bad;
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, files);
        caseJob.RunJob(source, destination, DefaultSizes, {.emptyDestination = c.emptyDestination});
        EXPECT_EQ(caseHost.questions, std::vector<int>{StringId::OverwriteQuestion});
        EXPECT_EQ(ReadBytes(destination).size(), c.expectedLength);
        ExpectCopiedExceptBadBlocks(content, c.emptyDestination ? std::vector<char>{} : old, 512);
    }
}

TEST_F(CopyJobTest, NoToTheOverwriteQuestionTouchesNothing) {
    WriteBytes(source, Pattern(1000));
    WriteBytes(destination, {'k', 'e', 'e', 'p'});
    host.answers = {false};
    Run();
    EXPECT_EQ(ReadBytes(destination), (std::vector<char>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(host.closeWindowCalls, 1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(files.openFiles, 0);
}

TEST_F(CopyJobTest, AnExistingDestinationThatCannotBeReadIsStillAskedAbout) {
    WriteBytes(source, Pattern(1000));
    WriteBytes(destination, {'k', 'e', 'e', 'p'});
    files.destinationTestFails = true;
    host.answers = {false};
    Run();
    EXPECT_EQ(host.questions, std::vector<int>{StringId::OverwriteQuestion});
    EXPECT_EQ(ReadBytes(destination), (std::vector<char>{'k', 'e', 'e', 'p'}));
}

TEST_F(CopyJobTest, RefusalsCloseTheWindowWithTheirMessage) {
    std::filesystem::create_directory(dir.Path("folder"));
    WriteBytes(source, Pattern(1000));
    std::filesystem::create_symlink(source, dir.Path("link"));
    const struct {
        const char* name;
        std::string source, destination;
        std::vector<std::int32_t> sizes;
        int message;
        int reason; // the system's reason under the message, by string id; 0: none
    } cases[] = {
        {"MissingSource", dir.Path("missing"), destination, DefaultSizes, StringId::SourceOpenError,
         StringId::ReasonNotFound},
        {"SourceIsAFolder", dir.Path("folder"), destination, DefaultSizes,
         StringId::SourceKindError, 0},
        {"EmptySourcePath", "", destination, DefaultSizes, StringId::SourceOpenError,
         StringId::ReasonNotFound},
        {"EmptyDestinationPath", source, "", DefaultSizes, StringId::DestinationOpenError,
         StringId::ReasonNotFound},
        {"DestinationInMissingFolder", source, dir.Path("none/x"), DefaultSizes,
         StringId::DestinationOpenError, StringId::ReasonNotFound},
        {"DestinationIsAFolder", source, dir.Path("folder"), DefaultSizes,
         StringId::DestinationKindError, 0},
        {"SameFileThroughALink", source, dir.Path("link"), DefaultSizes, StringId::SameFileError,
         0},
        {"NoBlockSizes", source, destination, {}, StringId::NoBlockSizesError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, files);
        caseHost.job = &caseJob;
        caseJob.RunJob(c.source, c.destination, c.sizes, {.emptyDestination = true});
        EXPECT_EQ(caseHost.errors, std::vector<int>{c.message});
        ASSERT_EQ(caseHost.errorDetails.size(), 1u);
        EXPECT_EQ(caseHost.errorDetails[0].reason.stringId, c.reason);
        EXPECT_TRUE(caseHost.questions.empty());
        EXPECT_EQ(caseHost.closeWindowCalls, 1);
        EXPECT_TRUE(caseHost.log.empty());
        EXPECT_EQ(files.openFiles, 0);
        EXPECT_EQ(files.reads, 0);
        EXPECT_FALSE(std::filesystem::exists(destination)) << "the destination is never touched";
        EXPECT_EQ(ReadBytes(source), Pattern(1000));
    }
}

TEST_F(CopyJobTest, AFailedWriteStopsTheJobInsteadOfCountingTheBlock) {
    WriteBytes(source, Pattern(100000));
    files.writeLimit = 50000; // a disk that fills up in the second block
    Run();
    EXPECT_EQ(host.errors, std::vector<int>{StringId::DestinationWriteError});
    EXPECT_EQ(host.errorDetails[0].reason.stringId, StringId::ReasonNoSpace);
    EXPECT_EQ(host.closeWindowCalls, 1);
    // Which write failed and why; no summary and no outcome after an abandon.
    EXPECT_EQ(host.log, Log{"267|" + destination + "|294"});
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(files.openFiles, 0);
}

// A full disk or an I/O error on network, FUSE or removable storage may show only when the
// data is flushed or the file closed; then the job must not say "File duplicated".
TEST_F(CopyJobTest, TheOutcomeWaitsUntilTheCopyIsOnItsStorage) {
    WriteBytes(source, Pattern(100000));
    const std::string failedWrite = "267|" + destination + "|Input/output error";
    const struct {
        const char* name;
        bool flushFails, closeFails, flushingWrite;
        Log log;
        int reads;
    } cases[] = {
        {"FlushFailsAtTheEnd", true, false, false, {"75|4|4|100.00%"}, 4},
        {"CloseFailsAtTheEnd", false, true, false, {"75|4|4|100.00%"}, 4},
        {"FlushFailsAfterAWrite", true, false, true, {failedWrite}, 1},
        {"CloseFailsAfterAWrite", false, true, true, {failedWrite}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        FaultyFileSystem caseFiles;
        caseFiles.flushFails = c.flushFails;
        caseFiles.closeFails = c.closeFails;
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, caseFiles);
        caseHost.job = &caseJob;
        caseJob.RunJob(source, destination, DefaultSizes,
                       {.emptyDestination = true, .flushingWrite = c.flushingWrite});

        EXPECT_EQ(caseHost.errors, std::vector<int>{StringId::DestinationWriteError});
        EXPECT_EQ(caseHost.errorDetails[0].reason.systemText, "Input/output error");
        EXPECT_EQ(caseHost.log, c.log) << "no outcome line";
        EXPECT_EQ(caseHost.events.back(), "CloseWindow") << "ends as an abandon";
        EXPECT_EQ(caseHost.closeWindowCalls, 1);
        EXPECT_EQ(caseFiles.reads, c.reads);
        EXPECT_EQ(caseFiles.openFiles, 0);
    }
}

TEST_F(CopyJobTest, AFailedFlushBeforeTheCancelQuestionAbandonsWithoutAsking) {
    WriteBytes(source, Pattern(100000));
    host.onPump = [&] {
        files.flushFails = true;
        job.RequestCancel();
    };
    Run(DefaultSizes, true, true);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.errors, std::vector<int>{StringId::DestinationWriteError});
    EXPECT_EQ(files.reads, 1);
    EXPECT_EQ(host.closeWindowCalls, 1);
    EXPECT_EQ(files.openFiles, 0);
}

// Wherever memory runs out (reading, in the window's events, while a question is shown),
// the job ends as an abandon and keeps what it copied; the program goes on.
TEST_F(CopyJobTest, RunningOutOfMemoryEndsTheJobNotTheProgram) {
    const std::vector<char> content = Pattern(100000);
    WriteBytes(source, content);
    const struct {
        const char* name;
        bool inRead, inEvents, inQuestion;
    } cases[] = {
        {"InARead", true, false, false},
        {"InTheWindowsEvents", false, true, false},
        {"WhileAskingToAbandon", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        FaultyFileSystem faults;
        ReadHookFileSystem caseFiles(faults);
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, caseFiles);
        caseHost.job = &caseJob;
        caseFiles.beforeSourceRead = [&](int read) {
            if (c.inRead && read == 3)
                throw std::bad_alloc();
        };
        caseHost.onPump = [&] {
            if (caseHost.blocksProcessed == 2 && c.inEvents)
                throw std::bad_alloc();
            if (caseHost.blocksProcessed == 2 && c.inQuestion)
                caseJob.RequestCancel();
        };
        caseHost.onAsk = [&] {
            throw std::bad_alloc();
        };
        caseJob.RunJob(source, destination, DefaultSizes, {.emptyDestination = true});

        EXPECT_EQ(caseHost.errors, std::vector<int>{StringId::OutOfMemory});
        EXPECT_TRUE(caseHost.log.empty());
        EXPECT_EQ(caseHost.closeWindowCalls, 1);
        EXPECT_EQ(faults.openFiles, 0);
        EXPECT_EQ(caseFiles.sourceReads, c.inRead ? 3 : 2);
        EXPECT_EQ(ReadBytes(destination),
                  std::vector<char>(content.begin(), content.begin() + 65536));
    }
}

TEST_F(CopyJobTest, CancelQuestionAbandonsOnlyOnYes) {
    const std::vector<char> content = Pattern(100000);
    for (const bool flushing : {false, true}) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(yes ? "Yes" : "No") + (flushing ? " flushing" : ""));
            WriteBytes(source, content);
            std::filesystem::remove(destination);
            FaultyFileSystem caseFiles;
            RecordingHost caseHost;
            CopyJob caseJob(caseHost, caseFiles);
            caseHost.job = &caseJob;
            caseHost.answers = {yes};
            int openWhileAsked = -1;
            caseHost.onAsk = [&] {
                openWhileAsked = caseFiles.openFiles;
            };
            caseHost.onPump = [&] {
                if (caseHost.blocksProcessed == 2 && caseHost.questions.empty())
                    caseJob.RequestCancel();
            };
            caseJob.RunJob(source, destination, DefaultSizes,
                           {.emptyDestination = true, .flushingWrite = flushing});

            EXPECT_EQ(caseHost.questions, std::vector<int>{StringId::AbandonQuestion});
            EXPECT_EQ(openWhileAsked, flushing ? 1 : 2) << "flushing closes the destination";
            EXPECT_EQ(caseFiles.openFiles, 0);
            if (yes) {
                EXPECT_EQ(caseHost.blocksProcessed, 2)
                    << "the block after the answer is never read";
                EXPECT_EQ(caseFiles.reads, 2);
                EXPECT_EQ(caseHost.closeWindowCalls, 1);
                EXPECT_TRUE(caseHost.log.empty());
            } else {
                EXPECT_EQ(caseHost.log, (Log{"75|4|4|100.00%", "76|1||"}));
                EXPECT_EQ(ReadBytes(destination), content);
            }
        }
    }
}

TEST_F(CopyJobTest, AFailedReopenUnderFlushingAbandons) {
    WriteBytes(source, Pattern(100000));
    const struct {
        const char* name;
        int writeOpens; // opens for writing that succeed: the first, then reopens
        bool cancelAfterFirstBlock;
        int blocksProcessed;
    } cases[] = {
        {"AfterTheFirstWrite", 1, false, 0},
        {"AfterTheCancelQuestionAnsweredNo", 2, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        FaultyFileSystem caseFiles;
        caseFiles.writeOpensLeft = c.writeOpens;
        RecordingHost caseHost;
        CopyJob caseJob(caseHost, caseFiles);
        caseHost.job = &caseJob;
        caseHost.answers = {false};
        if (c.cancelAfterFirstBlock)
            caseHost.onPump = [&] {
                caseJob.RequestCancel();
            };
        caseJob.RunJob(source, destination, DefaultSizes,
                       {.emptyDestination = true, .flushingWrite = true});
        EXPECT_EQ(caseHost.errors, std::vector<int>{StringId::DestinationOpenError});
        EXPECT_EQ(caseHost.blocksProcessed, c.blocksProcessed);
        EXPECT_EQ(caseFiles.reads, 1) << "no further block is tried";
        EXPECT_EQ(caseHost.closeWindowCalls, 1);
        EXPECT_TRUE(caseHost.log.empty());
        EXPECT_EQ(caseFiles.openFiles, 0);
    }
}

TEST_F(CopyJobTest, ClosingTheWindowStopsThePassAndClosesTheFiles) {
    WriteBytes(source, Pattern(100000));
    host.onPump = [&] {
        if (host.blocksProcessed == 2)
            host.CloseWindow(); // the close box: the window goes and tells the job
    };
    Run();
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(host.closeWindowCalls, 1) << "the job does not close a closed window again";
    EXPECT_TRUE(host.log.empty());
}

TEST_F(CopyJobTest, CancelWhenNoJobRunsClosesTheWindow) {
    WriteBytes(source, Pattern(10));
    Run();
    job.RequestCancel();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.closeWindowCalls, 1);
}

} // namespace
