// tellbrook-cli end to end: the built program on a FUSE disk whose reads fail in the
// kernel, run as a script or a user would run it, judged by its exit status, its output
// and the destination it leaves.

#include "rescuemap/MapFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/engine/MapChecks.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Caching = FaultyDiskMount::Caching;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 509 + 1);
    return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TerminalProgramTest : public testing::Test {
protected:
    TempDir dir;
    std::string backing = dir.Path("backing");
    std::string destination = dir.Path("destination");
    // No stored settings, English and English numbers unless a test says otherwise.
    CliProcess::Environment english = {{"XDG_CONFIG_HOME", dir.Path("config")},
                                       {"LC_ALL", std::nullopt},
                                       {"LC_MESSAGES", std::nullopt},
                                       {"LC_NUMERIC", std::nullopt},
                                       {"LANG", "C.UTF-8"}};
};

TEST_F(TerminalProgramTest, ExitStatusTellsHowTheRescueEnded) {
    constexpr char kOld = 'o';
    const struct {
        const char* name;
        std::vector<FaultyDiskMount::Range> bad;
        bool oldDestination;                // a destination is there before the run
        std::vector<std::string> arguments; // SOURCE and DESTINATION are put in place
        const char* lang;
        int status;
        const char* output; // a line that stdout holds; "" for none at all
        const char* errors; // a line that stderr holds; "" for none at all
    } cases[] = {
        {"GoodSource",
         {},
         false,
         {"SOURCE", "DESTINATION"},
         "C.UTF-8",
         0,
         "File duplicated after 1 passes.",
         ""},
        {"DamagedSource",
         {{39936, 512}},
         false,
         {"SOURCE", "DESTINATION"},
         "C.UTF-8",
         1,
         "512 bytes could not be copied (0.51%).",
         ""},
        {"DamagedSourceSkipping",
         {{39936, 512}},
         false,
         {"--skip", "SOURCE", "DESTINATION"},
         "C.UTF-8",
         1,
         "Pass 3: trimming damaged areas from their edges",
         ""},
        {"DamagedSourceFilesFirstWithoutAFileSystem",
         {{39936, 512}},
         false,
         {"--files-only", "SOURCE", "DESTINATION"},
         "C.UTF-8",
         1,
         "The source: no file system known here, read as a whole.",
         ""},
        {"DamagedSourceInGerman",
         {{39936, 512}},
         false,
         {"SOURCE", "DESTINATION"},
         "de_DE.UTF-8",
         1,
         "Lesefehler in Block 2 bei 32.769.",
         ""},
        {"MissingSource",
         {},
         false,
         {"SOURCE.missing", "DESTINATION"},
         "C.UTF-8",
         2,
         "",
         "tellbrook-cli: Error opening source file.\n"
         "tellbrook-cli: There is no such file or folder."},
        {"BadSizeList",
         {},
         false,
         {"-s", "8K,32K", "SOURCE", "DESTINATION"},
         "C.UTF-8",
         2,
         "",
         "tellbrook-cli: -s 8K,32K: Block size 32K is larger than the one before it; list the "
         "sizes from the largest down.\nUsage: tellbrook-cli SOURCE DESTINATION [options]"},
        {"ExistingDestinationWithoutTerminal",
         {},
         true,
         {"SOURCE", "DESTINATION"},
         "C.UTF-8",
         2,
         "",
         "tellbrook-cli: The destination already exists, and without a terminal no one "
         "can be asked. Add --yes to replace it."},
        {"ExistingDestinationWithYes",
         {},
         true,
         {"--yes", "SOURCE", "DESTINATION"},
         "C.UTF-8",
         0,
         "File duplicated after 1 passes.",
         ""},
    };
    const std::vector<char> content = Pattern(100000);
    WriteBytes(backing, content);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> old(200000, kOld);
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map"); // each case is a rescue of its own
        if (c.oldDestination)
            WriteBytes(destination, old);
        FaultyDiskMount mount(backing, Caching::DirectIo, c.bad);
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) {
            arguments.push_back(argument.starts_with("SOURCE")
                                    ? mount.DiskPath() + argument.substr(6)
                                : argument == "DESTINATION" ? destination
                                                            : argument);
        }
        CliProcess::Environment environment = english;
        environment["LANG"] = c.lang;

        const CliResult result = RunCli(arguments, environment);

        EXPECT_EQ(result.status, c.status) << result.output << result.errors;
        EXPECT_TRUE(*c.output ? Contains(result.output, std::string(c.output) + "\n")
                              : result.output.empty())
            << result.output;
        EXPECT_TRUE(*c.errors ? Contains(result.errors, std::string(c.errors) + "\n")
                              : result.errors.empty())
            << result.errors;
        if (c.status == 2 && c.oldDestination) {
            EXPECT_EQ(ReadBytes(destination), old) << "a refused job leaves the destination";
        } else if (c.status == 2) {
            EXPECT_FALSE(std::filesystem::exists(destination));
        } else {
            EXPECT_FALSE(Contains(result.output, "\r")) << "no progress line without a terminal";
        }
    }
}

// Ctrl-C in pass 2 stops after the block under way: the destination holds every block
// copied so far and nothing else, the program says so and ends with 130, and a later run
// that keeps the destination finishes it.
TEST_F(TerminalProgramTest, InterruptInPassTwoLeavesAConsistentDestination) {
    constexpr std::int64_t kMiB = 1048576;
    const std::vector<char> content = Pattern(4 * kMiB);
    WriteBytes(backing, content);
    FaultyDiskMount mount(backing, Caching::DirectIo, {{kMiB, kMiB}});
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();

    // Pass 1 fails 256 blocks of 4 KiB, pass 2 retries them as 2,048 blocks of 512 bytes,
    // one log line each: far more than a pipe holds, so the program is still in pass 2 when
    // the signal comes, whatever the speed of the machine.
    CliProcess run({"--no-skip", "--sizes", "4K,512,512", mount.DiskPath(), destination}, english,
                   CliProcess::Console::Pipes);
    bool passOneSummarized = false;
    while (const auto line = run.ReadLine()) {
        if (passOneSummarized && line->starts_with("Error reading block ")) {
            run.Signal(SIGINT);
            break;
        }
        passOneSummarized = passOneSummarized || line->starts_with("Read ");
    }
    ASSERT_TRUE(passOneSummarized) << run.Output() << run.Errors();
    EXPECT_EQ(run.Wait(), 130) << run.Errors();
    EXPECT_EQ(run.Errors(), "tellbrook-cli: Interrupted: 3,145,728 bytes copied (75.00%).\n");
    const auto summaries = std::count(run.Output().begin(), run.Output().end(), '(');
    EXPECT_EQ(summaries, 1) << "pass 1's summary, and neither summary nor outcome after it";

    std::vector<char> expected = content;
    std::fill(expected.begin() + kMiB, expected.begin() + 2 * kMiB, '\0');
    EXPECT_TRUE(ReadBytes(destination) == expected)
        << "every readable block copied, the unreadable range never written";

    // The drive reads better now: a run that keeps the destination completes it.
    const CliResult resumed =
        RunCli({"--no-skip", "--keep", "--yes", backing, destination}, english);
    EXPECT_EQ(resumed.status, 0) << resumed.errors;
    EXPECT_TRUE(ReadBytes(destination) == content);
}

// A run killed at any moment leaves the map of its last save, never a torn one, claiming
// only bytes the destination holds; the same command run again goes on from it, reads nothing
// it holds as copied, and leaves the destination an uninterrupted run makes.
TEST_F(TerminalProgramTest, KilledRunsResumeFromTheirLastMap) {
    constexpr std::int64_t kLength = 300000;
    const std::vector<char> content = Pattern(kLength);
    WriteBytes(backing, content);
    FaultyDiskMount mount(backing, Caching::DirectIo, {{70000, 1000}, {200704, 512}});
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();
    const std::string reference = dir.Path("reference");
    ASSERT_EQ(RunCli({"--no-map", mount.DiskPath(), reference}, english).status, 1);
    EXPECT_FALSE(std::filesystem::exists(reference + ".map"));
    const std::string map = destination + ".map";

    const struct {
        const char* name;
        int summariesBefore; // pass summaries seen before the kill, which follows a failure
    } cases[] = {{"InPass1", 0}, {"InPass3", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        std::filesystem::remove(map);
        CliProcess run({mount.DiskPath(), destination}, english, CliProcess::Console::Pipes);
        int summaries = 0;
        while (const auto line = run.ReadLine()) {
            if (summaries == c.summariesBefore && line->starts_with("Error reading block ")) {
                run.Signal(SIGKILL);
                break;
            }
            summaries += line->starts_with("Read ");
        }
        EXPECT_EQ(run.Wait(), 128 + SIGKILL);

        const MapFileRead saved = ReadMapFile(map, kLength);
        ASSERT_NE(saved.state, MapFileState::NotFitting);
        const std::vector<ByteRange> copied =
            saved.map ? CopiedRanges(*saved.map) : std::vector<ByteRange>{};
        EXPECT_EQ(CopiedButNotHeld(copied, content, ReadBytes(destination)),
                  std::vector<std::int64_t>{});
        // The map is written when the job starts, and saved before each pass's summary.
        ASSERT_TRUE(saved.map);
        const bool somethingTried = saved.map->Total(MapStatus::NotTried) < kLength;
        EXPECT_TRUE(somethingTried || c.summariesBefore == 0);

        const std::size_t readsBefore = mount.ReadStats().log.size();
        // --yes answers the question a run with nothing to resume asks; it never discards.
        const CliResult resumed = RunCli({"--yes", mount.DiskPath(), destination}, english);
        EXPECT_EQ(resumed.status, 1) << resumed.errors;
        EXPECT_TRUE(resumed.output.starts_with("Rescue map: " + map + "\n")) << resumed.output;
        EXPECT_EQ(Contains(resumed.output, "\nResuming: "), somethingTried);
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(reference));
        EXPECT_EQ(ReadsOfCopiedBytes(mount, readsBefore, copied), std::vector<std::string>{});
    }
}

// Without --no-map the log names the map first, and the map is left beside the destination.
// The last lines say where the copy is and how to get at its files.
TEST_F(TerminalProgramTest, NoMapLeavesNoMap) {
    WriteBytes(backing, Pattern(100000));
    for (const bool noMap : {false, true}) {
        SCOPED_TRACE(noMap);
        std::filesystem::remove(destination + ".map");
        std::vector<std::string> arguments = {"--yes", backing, destination};
        if (noMap)
            arguments.push_back("--no-map");
        const CliResult result = RunCli(arguments, english);
        EXPECT_EQ(result.status, 0) << result.errors;
        const std::string mapLine = "Rescue map: " + destination + ".map\n";
        EXPECT_EQ(result.output,
                  (noMap ? "" : mapLine) +
                      "Pass 1: copying, skipping ahead after read errors\n"
                      "Read 4 of 4 blocks (100.00%)\nFile duplicated after 1 passes.\n"
                      "Copied to " +
                      destination + ".\nEverything was copied.\nIts files: tellbrook-cli --files " +
                      destination + "\n");
        EXPECT_EQ(std::filesystem::exists(destination + ".map"), !noMap);
    }
}

// On a terminal the question is asked there and a progress line shows the work; it is
// rewritten in place and gone before the log lines and at the end.
TEST_F(TerminalProgramTest, TerminalGetsTheQuestionAndAProgressLine) {
    const std::vector<char> content = Pattern(300000);
    WriteBytes(backing, content);
    const struct {
        const char* answer;
        int status;
    } cases[] = {{"n\n", 2}, {"maybe\nYES\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::vector<char> old(10, 'o');
        WriteBytes(destination, old);
        CliProcess run({"--no-skip", "-s", "4K,512", backing, destination}, english,
                       CliProcess::Console::Terminal);
        run.Type(c.answer);
        ASSERT_EQ(run.Wait(), c.status) << run.Output();
        const std::string& shown = run.Output();
        EXPECT_TRUE(Contains(shown, "Destination already exists. Do you wish to overwrite? "
                                    "[Yes/No] "))
            << shown;
        if (c.status == 2) {
            EXPECT_EQ(ReadBytes(destination), old);
            EXPECT_FALSE(Contains(shown, "Pass 1/2")) << shown;
            continue;
        }
        EXPECT_TRUE(Contains(shown, "Please answer Yes or No.")) << shown;
        EXPECT_TRUE(Contains(shown, "\rPass 1/2, 4,096 B blocks: 0.00%, 0 B copied, ")) << shown;
        EXPECT_TRUE(Contains(shown, "\rPass 1/2, 4,096 B blocks: 100.00%, 300 kB copied, "))
            << shown;
        // The line is blanked before a log line, and gone at the end.
        EXPECT_TRUE(Contains(shown, "\rRead 74 of 74 blocks (100.00%)\r\n")) << shown;
        EXPECT_TRUE(shown.ends_with("\r\nFile duplicated after 1 passes.\r\nCopied to " +
                                    destination +
                                    ".\r\nEverything was copied.\r\nIts files: "
                                    "tellbrook-cli --files " +
                                    destination + "\r\n"))
            << shown;
        EXPECT_TRUE(ReadBytes(destination) == content);
    }
}

// A read the drive takes seconds over: the progress line says how long it has waited, and
// Ctrl-C meanwhile says the run stops once the drive answers, which it then does.
TEST_F(TerminalProgramTest, TheProgressLineTellsOfAReadTheDriveTakesLongOver) {
    WriteBytes(backing, Pattern(100000));
    FaultyDiskMount mount(backing, Caching::DirectIo, {}, {{40000, 1, std::chrono::seconds(4)}});
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();
    CliProcess run({"-s", "32K", mount.DiskPath(), destination}, english,
                   CliProcess::Console::Terminal);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.WaitForOutput(", Waiting for the drive: 2 s", std::chrono::seconds(10)))
        << run.Output();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Output();
    const std::string& output = run.Output();
    EXPECT_TRUE(Contains(output, "tellbrook-cli: Stopping: waiting for the drive to answer...\r\n"))
        << output;
    EXPECT_TRUE(Contains(output, "tellbrook-cli: Interrupted: 65,536 bytes copied"))
        << "the block the drive was reading is kept: " << output;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

} // namespace

// The drive stops answering in the middle of the run and comes back: the program says so,
// waits, and ends as if nothing had happened; a drive that never answers again ends the run
// at the silence limit, the map saved.
TEST_F(TerminalProgramTest, ADriveThatStopsAnsweringIsWaitedFor) {
    const std::vector<char> content = Pattern(2 * 1048576);
    WriteBytes(backing, content);
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "comes back" : "never comes back");
        std::filesystem::remove(destination);
        std::filesystem::remove(destination + ".map");
        // A slow sector a little way in holds the run up until the drive is gone.
        FaultyDiskMount mount(backing, Caching::DirectIo, {},
                              {{1048576, 4096, std::chrono::milliseconds(500)}});
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        CliProcess run({"--sizes", "4K", "--give-up-after", "2", mount.DiskPath(), destination},
                       english, CliProcess::Console::Pipes);
        ASSERT_TRUE(run.ReadLine()) << run.Errors();
        ASSERT_TRUE(mount.Eject("ENOTCONN"));
        bool toldOutage = false;
        while (const auto line = run.ReadLine()) {
            if (line->starts_with("The source stopped answering at byte ")) {
                toldOutage = true;
                break;
            }
        }
        EXPECT_TRUE(toldOutage) << run.Output();
        if (comesBack) {
            ASSERT_TRUE(mount.Eject("back"));
            EXPECT_EQ(run.Wait(), 0) << run.Errors();
            EXPECT_NE(run.Output().find("The source answers again as " + mount.DiskPath()),
                      std::string::npos)
                << run.Output();
            EXPECT_TRUE(ReadBytes(destination) == content);
        } else {
            EXPECT_EQ(run.Wait(), 2) << run.Errors();
            EXPECT_NE(run.Output().find("No read has succeeded for "), std::string::npos)
                << run.Output();
            EXPECT_LT(ReadBytes(destination).size(), content.size());
        }
        EXPECT_NE(run.Errors().find("The drive stopped answering. Waiting for it to come back"),
                  std::string::npos)
            << run.Errors();
    }
}
