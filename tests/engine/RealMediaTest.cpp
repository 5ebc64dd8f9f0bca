// The copy job on real read errors: a FUSE file whose reads fail in the kernel, read through
// the machine's own file layer, and a whole block device.

#include "engine/CopyJob.h"
#include "engine/InFlightReader.h"
#include "engine/ReadOnWorker.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/KnownGoodChecks.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Caching = FaultyDiskMount::Caching;
using Log = std::vector<std::string>;
const std::vector<std::int32_t> DefaultSizes = {32768, 8192, 2048, 512};
constexpr char Untouched = 'u';

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 11 + i / 257);
    return bytes;
}

bool Touches(const std::vector<FaultyDiskMount::Range>& bad, std::int64_t offset,
             std::int64_t length) {
    return std::any_of(bad.begin(), bad.end(), [&](const FaultyDiskMount::Range& range) {
        return offset < range.offset + range.length && range.offset < offset + length;
    });
}

// The log the job writes when the same ranges fail inside the process, without a kernel.
Log ModelLog(const std::string& source, const std::string& destination,
             const std::vector<FaultyDiskMount::Range>& bad) {
    FaultyFileSystem files;
    for (const FaultyDiskMount::Range& range : bad)
        files.badRanges.push_back({range.offset, range.length});
    RecordingHost host;
    CopyJob job(host, files);
    host.job = &job;
    job.RunJob(source, destination, DefaultSizes, {.emptyDestination = true});
    return host.log;
}

// The reads of sectors known good, which tell a drive that stopped answering from damage.
std::int64_t KnownGoodChecksIn(const std::vector<FaultyDiskMount::ServerRead>& reads) {
    std::vector<FaultyDiskMount::ServerRead> good;
    std::ranges::copy_if(reads, std::back_inserter(good), [](const auto& read) { return read.ok; });
    return static_cast<std::int64_t>(good.size() - WithoutKnownGoodChecks(good).size());
}

struct DamageCase {
    const char* name;
    std::size_t fileLength;
    std::vector<FaultyDiskMount::Range> bad;
    Log log; // empty: as the job logs the same failures without a kernel
};

std::vector<DamageCase> DamageCases() {
    return {
        {"WorkedExample",
         100000,
         {{39936, 512}},
         {"92|2|32,769|", "75|3|4|75.00%", "92|1|32,769|", "75|3|4|75.00%", "92|4|38,913|",
          "75|3|4|75.00%", "92|3|39,937|", "75|3|4|75.00%", "77|512|0.51%|"}},
        {"LongBadStretch", 300000, {{70000, 130000}}, {}},
        {"FirstByteBad", 100000, {{0, 1}}, {}},
        {"LastBytesBad", 100000, {{99840, 160}}, {}},
        {"ScatteredSectors", 200000, {{512, 1}, {40959, 2}, {131072, 4096}, {199999, 1}}, {}},
    };
}

class RealMediaTest : public testing::Test {
protected:
    // The destination holds the source's bytes outside the bad sectors and nothing else.
    void ExpectCopiedAllButTheBadSectors(const DamageCase& c, const std::vector<char>& content) {
        const std::vector<char> after = ReadBytes(destination);
        ASSERT_EQ(after.size(), c.fileLength + 1000);
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto offset = static_cast<std::int64_t>(i);
            const bool copied = i < content.size() && !Touches(c.bad, offset / 512 * 512, 512);
            ASSERT_EQ(after[i], copied ? content[i] : Untouched) << "at offset " << i;
        }
    }

    TempDir dir;
    std::string backing = dir.Path("backing");
    std::string destination = dir.Path("destination");
};

TEST_F(RealMediaTest, KernelReadErrorsLoseExactlyTheBadSectors) {
    for (const Caching caching : {Caching::DirectIo, Caching::PageCache}) {
        for (const DamageCase& c : DamageCases()) {
            SCOPED_TRACE(std::string(c.name) +
                         (caching == Caching::DirectIo ? " DirectIo" : " PageCache"));
            const std::vector<char> content = Pattern(c.fileLength);
            WriteBytes(backing, content);
            const Log expectedLog = c.log.empty() ? ModelLog(backing, destination, c.bad) : c.log;
            // An old destination, longer than the source, shows every byte the job did not write.
            WriteBytes(destination, std::vector<char>(c.fileLength + 1000, Untouched));

            FaultyDiskMount mount(backing, caching, c.bad);
            if (!mount.SkipReason().empty())
                GTEST_SKIP() << mount.SkipReason();
            RecordingHost host;
            CopyJob job(host);
            host.job = &job;
            job.RunJob(mount.DiskPath(), destination, DefaultSizes, {});

            EXPECT_EQ(host.log, expectedLog);
            EXPECT_TRUE(host.errors.empty());
            ExpectCopiedAllButTheBadSectors(c, content);

            const FaultyDiskMount::Stats stats = mount.ReadStats();
            const auto failedBlocks =
                std::count_if(host.log.begin(), host.log.end(),
                              [](auto& line) { return line.starts_with("92|"); });
            if (caching == Caching::DirectIo) {
                // A failed block read ahead behind another failure is read again alone; a
                // block that reads well is read once.
                const std::int64_t readAgain = stats.failed - failedBlocks;
                EXPECT_EQ(stats.reads - KnownGoodChecksIn(stats.log) - host.blocksProcessed,
                          readAgain);
                const auto passes = std::count_if(host.log.begin(), host.log.end(), [](auto& line) {
                    return line.starts_with("75|");
                });
                EXPECT_LE(readAgain,
                          static_cast<std::int64_t>(InFlightReader::MostReadsInFlight - 1) *
                              static_cast<std::int64_t>(c.bad.size()) * passes);
            }
            // No readahead: the kernel never reads across the end of a block of the first pass,
            // whose pieces are all that later passes read.
            for (const FaultyDiskMount::ServerRead& read : stats.log)
                EXPECT_EQ(read.offset / 32768, (read.offset + read.length - 1) / 32768)
                    << "read of " << read.length << " at " << read.offset;
        }
    }
}

// A loop device over the faulty disk, reading it around the cache: a real block device,
// whose queue merges neighbouring requests of the reads in flight into one read of the disk
// below, which then fails whole. The job still fails exactly the blocks it fails one read at
// a time, with the same log, and loses only the bad sectors.
TEST_F(RealMediaTest, ReadsInFlightOnABlockDeviceFailAsOneReadAtATime) {
    for (DamageCase c : DamageCases()) {
        SCOPED_TRACE(c.name);
        // A loop device ends at its last whole sector.
        c.fileLength = (c.fileLength + 511) / 512 * 512;
        const std::vector<char> content = Pattern(c.fileLength);
        WriteBytes(backing, content);
        const Log expectedLog = ModelLog(backing, destination, c.bad);
        WriteBytes(destination, std::vector<char>(c.fileLength + 1000, Untouched));
        FaultyDiskMount mount(backing, Caching::DirectIo, c.bad);
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        LoopDevice device(mount.DiskPath(), {.directIo = true});
        if (device.Path().empty())
            GTEST_SKIP() << device.SkipReason();

        RecordingHost host;
        CopyJob job(host);
        host.job = &job;
        job.RunJob(device.Path(), destination, DefaultSizes, {});

        EXPECT_EQ(host.log, expectedLog);
        EXPECT_TRUE(host.errors.empty());
        ExpectCopiedAllButTheBadSectors(c, content);
    }
}

TEST_F(RealMediaTest, AWholeBlockDeviceIsASource) {
    // Not a whole number of pages, so the device's last block is read around the cache.
    const std::vector<char> content = Pattern(1024 * 1024 + 1536);
    WriteBytes(backing, content);
    LoopDevice device(backing);
    if (device.Path().empty())
        GTEST_SKIP() << device.SkipReason();
    const struct {
        const char* name;
        std::vector<std::int32_t> sizes;
    } cases[] = {
        {"DefaultSizes", DefaultSizes},
        {"SizeOffTheSectors", {5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        RecordingHost host;
        CopyJob job(host);
        host.job = &job;
        job.RunJob(device.Path(), destination, c.sizes, {.emptyDestination = true});
        ASSERT_FALSE(host.events.empty());
        EXPECT_EQ(host.events.front(), "JobStarted " + std::to_string(content.size()) + " " +
                                           std::to_string(c.sizes.size()));
        EXPECT_EQ(host.log.back(), "76|1||");
        EXPECT_EQ(ReadBytes(destination), content);
    }
}

TEST_F(RealMediaTest, AWholeBlockDeviceIsADestination) {
    // A drive keeps its length: emptying it cuts nothing, and the copy lands at its start.
    const std::vector<char> content = Pattern(256 * 1024);
    const std::string source = dir.Path("source");
    WriteBytes(source, content);
    for (const bool emptyDestination : {true, false}) {
        SCOPED_TRACE(emptyDestination ? "emptied first" : "kept");
        WriteBytes(backing, std::vector<char>(content.size() * 2, Untouched));
        {
            LoopDevice device(backing, LoopDevice::Options{.readOnly = false});
            if (device.Path().empty())
                GTEST_SKIP() << device.SkipReason();
            RecordingHost host;
            CopyJob job(host);
            host.job = &job;
            job.RunJob(source, device.Path(), DefaultSizes, {.emptyDestination = emptyDestination});
            EXPECT_TRUE(host.errors.empty());
            ASSERT_FALSE(host.log.empty());
            EXPECT_EQ(host.log.back(), "76|1||");
        }
        std::vector<char> expected = content;
        expected.resize(content.size() * 2, Untouched);
        EXPECT_EQ(ReadBytes(backing), expected);
    }
}

// A disc drive's 2048-byte sectors: a loop device with that sector size over the faulty
// file, reading it with its own ranges. Read in place or, as the window does, on a worker
// thread after asking the cache first: the medium sees the same reads.
TEST_F(RealMediaTest, ABadSectorIsReadOncePerPass) {
    constexpr std::int64_t Sector = 2048;
    constexpr std::int64_t BadSector = 20 * Sector;
    const std::vector<char> content = Pattern(128 * Sector);
    WriteBytes(backing, content);
    const struct {
        const char* name;
        std::vector<std::int32_t> sizes;
        std::int64_t serverReads;    // all reads the job made of the medium
        std::int64_t badSectorReads; // of them, those of the bad sector
        Log log;
    } cases[] = {
        {"SectorsThenQuarterSectors",
         {2048, 512},
         128 + 1,
         2,
         {"92|21|40,961|", "75|127|128|99.22%", "92|1|40,961|", "92|2|41,473|", "92|3|41,985|",
          "92|4|42,497|", "75|0|4|0.00%", "77|2,048|0.78%|"}},
        {"QuarterSectorsOnly",
         {512},
         128,
         1,
         {"92|81|40,961|", "92|82|41,473|", "92|83|41,985|", "92|84|42,497|", "75|508|512|99.22%",
          "77|2,048|0.78%|"}},
    };
    for (const bool onWorker : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onWorker ? " on a worker" : " in place"));
            std::filesystem::remove(destination);
            FaultyDiskMount mount(backing, Caching::DirectIo, {{BadSector + 512, 512}});
            if (!mount.SkipReason().empty())
                GTEST_SKIP() << mount.SkipReason();
            LoopDevice drive(mount.DiskPath(), {.sectorSize = Sector, .directIo = true});
            if (drive.Path().empty())
                GTEST_SKIP() << drive.SkipReason();
            const std::size_t readsBefore = mount.ReadStats().log.size();

            RecordingHost host;
            ReadOnWorker worker;
            CopyJob job(host, LocalFileSystem(),
                        onWorker ? static_cast<ReadWaiting&>(worker) : ReadInPlace());
            host.job = &job;
            job.RunJob(drive.Path(), destination, c.sizes, {.emptyDestination = true});

            EXPECT_EQ(host.log, c.log);
            const auto log = mount.ReadStats().log;
            const std::vector<FaultyDiskMount::ServerRead> reads(log.begin() + readsBefore,
                                                                 log.end());
            EXPECT_EQ(static_cast<std::int64_t>(reads.size()) - KnownGoodChecksIn(reads),
                      c.serverReads);
            EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                                    [&](const auto& read) { return read.offset == BadSector; }),
                      c.badSectorReads);
            std::vector<char> expected = content;
            std::fill(expected.begin() + BadSector, expected.begin() + BadSector + Sector, '\0');
            EXPECT_EQ(ReadBytes(destination), expected) << "every other sector is copied";
        }
    }
}

} // namespace
