// A source that stops answering in the middle of a job, on the FUSE faulty disk: the job waits
// for it, knows it again, and goes on, so that the outage costs no byte; what is not the source
// is never read into the destination.

#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>

namespace {

using Caching = FaultyDiskMount::Caching;
using Clock = std::chrono::steady_clock;
using Sizes = std::vector<std::int32_t>;
const Sizes DefaultSizes = {32768, 8192, 2048, 512};
constexpr std::size_t SourceLength = 384 * 1024;
// Real damage: a scratch across a few sectors and a single bad sector.
const std::vector<FaultyDiskMount::Range> Damage = {{66536, 1500}, {250000, 512}};
constexpr auto OutageLength = std::chrono::milliseconds(1500);

std::vector<char> Pattern(std::size_t length, int seed) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 509 + static_cast<std::size_t>(seed));
    return bytes;
}

// The map's ranges, without its comments and its status line, which says where the job was.
std::vector<std::string> MapRanges(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    bool statusSeen = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#'))
            continue;
        if (std::exchange(statusSeen, true))
            lines.push_back(line);
    }
    return lines;
}

std::string LineWithId(const std::vector<std::string>& log, const std::string& id) {
    const auto found = std::ranges::find_if(
        log, [&](const std::string& line) { return line.starts_with(id + "|"); });
    return found == log.end() ? std::string() : *found;
}

std::int64_t BytesReadWell(const FaultyDiskMount::Stats& stats) {
    return std::accumulate(stats.log.begin(), stats.log.end(), std::int64_t{0},
                           [](std::int64_t sum, const FaultyDiskMount::ServerRead& read) {
                               return sum + (read.ok ? read.length : 0);
                           });
}

struct Rescue {
    std::vector<char> destination;
    std::vector<std::string> map;
    RecordingHost host;
    FaultyDiskMount::Stats stats;
};

class OutageTest : public testing::Test {
public:
    // Called before every read of the source, with the mount, the host and the read's number;
    // true when it took the source away just now.
    using Strike = std::function<bool(const FaultyDiskMount&, const RecordingHost&, int read)>;

protected:
    void SetUp() override {
        WriteBytes(backing, Pattern(SourceLength, 0));
        WriteBytes(other, Pattern(SourceLength, 7));
    }

    // The job from a fresh start; with strike, the outage ends by itself after OutageLength,
    // "back" unless comeBack says otherwise. onWait runs while the job waits.
    void Copy(Rescue& rescue, const std::string& into, const Sizes& sizes,
              const JobSettings& settings, const Strike& strike = {},
              const std::string& comeBack = "back") {
        std::filesystem::remove(into);
        std::filesystem::remove(into + ".map");
        FaultyDiskMount mount(backing, Caching::DirectIo, Damage);
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        ReadHookFileSystem files(LocalFileSystem());
        std::optional<Clock::time_point> struck;
        bool back = false;
        files.beforeSourceRead = [&](int read) {
            if (strike && !struck && strike(mount, rescue.host, read))
                struck = Clock::now();
        };
        rescue.host.onWaitingForSource = [&](std::int64_t) {
            if (struck && !back && Clock::now() - *struck >= OutageLength)
                back = mount.Eject(comeBack);
            if (onWait)
                onWait(rescue.host);
        };
        CopyJob job(rescue.host, files);
        rescue.host.job = &job;
        job.RunJob(mount.DiskPath(), into, sizes, settings);
        if (strike) {
            EXPECT_TRUE(struck) << "the outage came in the phase it was meant for";
        }
        rescue.destination = ReadBytes(into);
        rescue.map = MapRanges(into + ".map");
        rescue.stats = mount.ReadStats();
    }

    TempDir dir;
    std::string backing = dir.Path("backing");
    std::string other = dir.Path("other"); // as long as the source, other bytes
    std::function<void(RecordingHost&)> onWait;
};

// In the phase named (none: at the read of that number), the source goes away as how says.
OutageTest::Strike StrikeIn(const std::string& phase, const std::string& how, int atRead = 0) {
    return [=](const FaultyDiskMount& mount, const RecordingHost& host, int read) {
        const bool now = phase.empty() ? read == atRead : host.phase == phase;
        return now && mount.Eject(how);
    };
}

TEST_F(OutageTest, AnOutageCostsNoByteInAnyPhase) {
    const JobSettings skipping{.emptyDestination = true, .rescueMap = true, .skipDamaged = true};
    const JobSettings plain{.emptyDestination = true, .rescueMap = true};
    const struct {
        const char* name;
        Sizes sizes;
        JobSettings settings;
        std::string phase;
        std::string how;
        int atRead = 0;
    } cases[] = {
        {"copying, unplugged", DefaultSizes, skipping, "CopyingAhead", "ENODEV"},
        {"sweep, server gone", DefaultSizes, skipping, "Sweeping", "ENOTCONN"},
        {"trimming, every read fails", DefaultSizes, skipping, "Trimming", "EIO"},
        {"scraping, file vanished", DefaultSizes, skipping, "Scraping", "unplug"},
        {"one size, every read fails", {4096}, plain, "", "EIO", 20},
        {"plain passes, ejected", DefaultSizes, plain, "", "ENOMEDIUM", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rescue reference;
        Copy(reference, dir.Path("reference"), c.sizes, c.settings);
        Rescue rescue;
        Copy(rescue, dir.Path("destination"), c.sizes, c.settings,
             StrikeIn(c.phase, c.how, c.atRead));

        EXPECT_EQ(rescue.destination, reference.destination);
        EXPECT_EQ(rescue.map, reference.map) << "nothing outside the real damage is marked";
        EXPECT_EQ(LineWithId(rescue.host.log, "77"), LineWithId(reference.host.log, "77"));
        EXPECT_TRUE(rescue.host.errors.empty());
        EXPECT_NE(LineWithId(rescue.host.log, "272"), "");
        EXPECT_NE(LineWithId(rescue.host.log, "273"), "") << "the job went on by itself";
        // What read well before the outage is not read again; only the sectors that tell the
        // source and decide whether it answers are.
        EXPECT_LE(BytesReadWell(rescue.stats), BytesReadWell(reference.stats) + 16 * 4096);
        if (c.how == "EIO") {
            EXPECT_FALSE(rescue.host.withdrawn.empty())
                << "the failures before the outage was seen are taken back";
        }
    }
}

// Something else of the same length at the source's place is never taken for it; the user
// gives up, and what was copied before stays, with its map.
TEST_F(OutageTest, AnotherSourceInItsPlaceIsRefused) {
    onWait = [](RecordingHost& host) {
        if (!LineWithId(host.log, "274").empty())
            host.job->RequestCancel();
    };
    Rescue rescue;
    Copy(rescue, dir.Path("destination"), DefaultSizes, {.rescueMap = true, .skipDamaged = true},
         StrikeIn("", "unplug", 3), "back:" + other);

    EXPECT_NE(LineWithId(rescue.host.log, "274"), "");
    EXPECT_NE(LineWithId(rescue.host.log, "275"), "") << "the wait ended by the user's hand";
    EXPECT_TRUE(rescue.host.questions.empty()) << "giving up asks nothing";
    EXPECT_EQ(rescue.host.closeWindowCalls, 1);
    const std::vector<char> source = Pattern(SourceLength, 0);
    ASSERT_EQ(rescue.destination.size(), 65536u);
    EXPECT_TRUE(std::equal(rescue.destination.begin(), rescue.destination.end(), source.begin()));
    EXPECT_EQ(rescue.map,
              (std::vector<std::string>{"0x00000000  0x00010000  +", "0x00010000  0x00050000  ?"}));
}

// A source that never comes back: the wait ends at the limit the user set, and a job that no
// read succeeds in any more ends after its silence limit, waits included.
TEST_F(OutageTest, LimitsEndTheWait) {
    const struct {
        const char* name;
        JobSettings settings;
        std::string how;
        const char* logged;
        std::vector<int> errors;
    } cases[] = {
        {"outage limit",
         {.rescueMap = true, .outageLimit = std::chrono::seconds(1)},
         "ENODEV",
         "275",
         {StringId::SourceGone}},
        {"give up after a silence",
         {.rescueMap = true, .giveUpAfter = std::chrono::seconds(2)},
         "EIO",
         "276",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rescue rescue;
        Copy(rescue, dir.Path("destination"), DefaultSizes, c.settings, StrikeIn("", c.how, 3),
             "never");
        EXPECT_NE(LineWithId(rescue.host.log, c.logged), "");
        EXPECT_EQ(rescue.host.errors, c.errors);
        EXPECT_EQ(rescue.host.closeWindowCalls, 1);
        EXPECT_EQ(rescue.map, (std::vector<std::string>{"0x00000000  0x00010000  +",
                                                        "0x00010000  0x00050000  ?"}))
            << "what the outage kept from being read stays to be read";
    }
}

// A loop device over the faulty disk that stops answering, is detached, and is attached again
// under another name, while a loop device over another file of the same length takes the old
// one: the job passes over that one and goes on with its own, found by its backing file.
TEST_F(OutageTest, ADriveThatComesBackUnderAnotherNameIsFound) {
    Rescue reference;
    const JobSettings settings{.emptyDestination = true, .rescueMap = true, .skipDamaged = true};
    Copy(reference, dir.Path("reference"), DefaultSizes, settings);

    FaultyDiskMount mount(backing, Caching::DirectIo, Damage);
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();
    std::optional<LoopDevice> loop(std::in_place, mount.DiskPath());
    if (loop->Path().empty())
        GTEST_SKIP() << loop->SkipReason();
    const std::string firstName = loop->Path();
    std::optional<LoopDevice> decoy;
    std::optional<LoopDevice> again;
    ReadHookFileSystem files(LocalFileSystem());
    files.beforeSourceRead = [&](int read) {
        if (read == 5) {
            ASSERT_TRUE(mount.Eject("EIO"));
        }
    };
    RecordingHost host;
    host.onWaitingForSource = [&](std::int64_t) {
        if (decoy)
            return;
        loop.reset();
        decoy.emplace(other);
        ASSERT_TRUE(mount.Eject("back"));
        again.emplace(mount.DiskPath());
    };
    CopyJob job(host, files);
    host.job = &job;
    const std::string destination = dir.Path("destination");
    job.RunJob(firstName, destination, DefaultSizes, settings);

    ASSERT_TRUE(again && decoy);
    EXPECT_NE(again->Path(), firstName);
    EXPECT_EQ(LineWithId(host.log, "273").substr(0, 4 + again->Path().size()),
              "273|" + again->Path());
    // The lowest free loop device is taken: the decoy gets the old name.
    ASSERT_EQ(decoy->Path(), firstName);
    EXPECT_EQ(LineWithId(host.log, "274"), "274|" + firstName + "||");
    EXPECT_EQ(ReadBytes(destination), reference.destination);
    EXPECT_EQ(MapRanges(destination + ".map"), reference.map);
}

// Damage is never taken for an outage: a source that fails everywhere from the start, or a
// long damaged stretch, is read as before, each failed read once.
TEST_F(OutageTest, DamageIsNotAnOutage) {
    for (const std::vector<FaultyDiskMount::Range>& bad :
         {std::vector<FaultyDiskMount::Range>{{0, SourceLength}},
          std::vector<FaultyDiskMount::Range>{{40000, 200000}}}) {
        SCOPED_TRACE(bad.front().length);
        FaultyDiskMount mount(backing, Caching::DirectIo, bad);
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        // One read at a time, so that each failed block is one failed read of the disk.
        ReadHookFileSystem files(LocalFileSystem());
        RecordingHost host;
        CopyJob job(host, files);
        host.job = &job;
        job.RunJob(mount.DiskPath(), dir.Path("destination"), DefaultSizes,
                   {.emptyDestination = true, .skipDamaged = true});
        EXPECT_EQ(LineWithId(host.log, "272"), "");
        EXPECT_TRUE(host.withdrawn.empty());
        EXPECT_TRUE(host.errors.empty());
        const auto failedBlocks = std::ranges::count_if(
            host.log, [](const std::string& line) { return line.starts_with("92|"); });
        EXPECT_EQ(mount.ReadStats().failed, failedBlocks);
    }
}

} // namespace
