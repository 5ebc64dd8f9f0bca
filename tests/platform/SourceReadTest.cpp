#include "platform/FileSystem.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Caching = FaultyDiskMount::Caching;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 509);
    return bytes;
}

// Reads [offset, offset + length) of a source; empty when the read failed.
std::vector<char> Read(RandomAccessFile& file, std::int64_t offset, std::int64_t length) {
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (file.ReadAt(offset, std::as_writable_bytes(std::span(bytes))) != ReadResult::Read)
        return {};
    return bytes;
}

std::vector<char> Slice(const std::vector<char>& bytes, std::int64_t offset, std::int64_t length) {
    return {bytes.begin() + offset, bytes.begin() + offset + length};
}

// Whatever way a block is read (through the cache or around it, widened to sectors and cut),
// the caller gets exactly its bytes, and a block that runs past the end fails.
TEST(SourceReadTest, GivesExactlyTheBytesOfTheBlock) {
    TempDir dir;
    const std::vector<char> content = Pattern(100000);
    WriteBytes(dir.Path("source"), content);
    auto source = LocalFileSystem().Open(dir.Path("source"), OpenMode::Source);
    ASSERT_TRUE(source);
    const struct {
        const char* name;
        std::int64_t offset, length;
        bool readable;
    } cases[] = {
        {"WholePages", 32768, 8192, true},         {"OneSector", 39936, 512, true},
        {"UnalignedInsideASector", 1001, 7, true}, {"UnalignedAcrossPages", 4000, 5000, true},
        {"LastShortBlock", 98304, 1696, true},     {"EndsOnTheLastByte", 99999, 1, true},
        {"RunsPastTheEnd", 99840, 512, false},     {"WholePagesPastTheEnd", 98304, 4096, false},
        {"StartsPastTheEnd", 200000, 512, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> got = Read(*source, c.offset, c.length);
        if (c.readable)
            EXPECT_EQ(got, Slice(content, c.offset, c.length));
        else
            EXPECT_TRUE(got.empty());
    }
}

// One bad sector fails only the blocks that contain it, even through the page cache, and no
// read reaches the medium outside the block asked for.
TEST(SourceReadTest, ABadSectorFailsOnlyTheBlocksThatHoldIt) {
    TempDir dir;
    const std::vector<char> content = Pattern(100000);
    WriteBytes(dir.Path("backing"), content);
    const std::int64_t bad = 39936; // in the page at 36,864
    for (const Caching caching : {Caching::DirectIo, Caching::PageCache}) {
        SCOPED_TRACE(caching == Caching::DirectIo ? "DirectIo" : "PageCache");
        FaultyDiskMount mount(dir.Path("backing"), caching, {{bad, 512}});
        if (!mount.SkipReason().empty())
            GTEST_SKIP() << mount.SkipReason();
        auto source = LocalFileSystem().Open(mount.DiskPath(), OpenMode::Source);
        ASSERT_TRUE(source);
        const struct {
            const char* name;
            std::int64_t offset, length;
            bool readable;
        } cases[] = {
            {"SectorBeforeInTheSamePage", bad - 512, 512, true},
            {"SectorAfterInTheSamePage", bad + 512, 512, true},
            {"UnalignedNextToIt", bad + 512, 100, true},
            {"TheBadSector", bad, 512, false},
            {"OneBadByteInAnUnalignedBlock", bad + 511, 600, false},
            {"ThePageAroundIt", 36864, 4096, false},
            {"WholePagesAfterIt", 40960, 8192, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::size_t before = mount.ReadStats().log.size();
            const std::vector<char> got = Read(*source, c.offset, c.length);
            if (c.readable)
                EXPECT_EQ(got, Slice(content, c.offset, c.length));
            else
                EXPECT_TRUE(got.empty());
            const std::vector<FaultyDiskMount::ServerRead> log = mount.ReadStats().log;
            ASSERT_GT(log.size(), before) << "the read reached the file system";
            // Widened to whole sectors at most, and never further.
            const std::int64_t first = c.offset / 512 * 512;
            const std::int64_t end = (c.offset + c.length + 511) / 512 * 512;
            for (std::size_t i = before; i < log.size(); ++i) {
                EXPECT_GE(log[i].offset, first);
                EXPECT_LE(log[i].offset + log[i].length, end);
            }
        }
    }
}

// Through the cache a read of whole pages stops short just before a bad page. That block
// has failed, and the bad page must not be asked for a second time.
TEST(SourceReadTest, AReadThatStopsShortFailsWithoutReadingTheBadPageAgain) {
    TempDir dir;
    WriteBytes(dir.Path("backing"), Pattern(65536));
    FaultyDiskMount mount(dir.Path("backing"), Caching::PageCache, {{20480, 512}});
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();
    auto source = LocalFileSystem().Open(mount.DiskPath(), OpenMode::Source);
    ASSERT_TRUE(source);

    EXPECT_TRUE(Read(*source, 16384, 8192).empty());

    int badPageAlone = 0;
    for (const FaultyDiskMount::ServerRead& read : mount.ReadStats().log)
        badPageAlone += read.offset == 20480 && read.length == 4096 ? 1 : 0;
    EXPECT_LE(badPageAlone, 1);
}

// Where the file system refuses direct reads, every block is read through the cache: a bad
// sector then fails its whole page, but everything else still reads.
TEST(SourceReadTest, WhereDirectReadsAreRefusedBlocksReadThroughTheCache) {
    TempDir dir;
    const std::vector<char> content = Pattern(100000);
    WriteBytes(dir.Path("backing"), content);
    FaultyDiskMount mount(dir.Path("backing"), Caching::CacheOnly, {{39936, 512}});
    if (!mount.SkipReason().empty())
        GTEST_SKIP() << mount.SkipReason();
    auto source = LocalFileSystem().Open(mount.DiskPath(), OpenMode::Source);
    ASSERT_TRUE(source);
    const struct {
        const char* name;
        std::int64_t offset, length;
        bool readable;
    } cases[] = {
        {"SubPageBlock", 1000, 512, true},
        {"WholePages", 8192, 8192, true},
        {"GoodSectorInTheBadPage", 39424, 512, false},
        {"UnalignedBlockAfterIt", 50001, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> got = Read(*source, c.offset, c.length);
        if (c.readable)
            EXPECT_EQ(got, Slice(content, c.offset, c.length));
        else
            EXPECT_TRUE(got.empty());
    }
}

} // namespace
