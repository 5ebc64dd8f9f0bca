// The damaged-files list as text, and the lost ranges read from a rescue map: what scripts
// parse and what decides which bytes count as lost.

#include "filesystems/DamageList.h"

#include "filesystems/LostRangesOfImage.h"
#include "tests/filesystems/RescueMapFixture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One line per entry, files before structures; a name can neither break its line nor
// send control sequences to a terminal, and partitions keep equal paths apart.
TEST(DamageList, OneLinePerEntryWhateverTheNames) {
    DamageReport report;
    // Both volumes are flagged as partitions, which puts a number before each path. The number is
    // the index plus one, so an entry of volume 1 prints as "2:".
    report.volumes = {{0, 1 << 20, true}, {1 << 20, 1 << 20, true}};
    // The two equal paths differ only by volume. The second has lost its metadata, and its size
    // and count of -1 print as "?".
    report.files = {
        {EntryKind::File, 0, "/a.jpg", -1, 5000, 512},
        {EntryKind::File, 1, "/a.jpg", -1, -1, -1, true},
        {EntryKind::File, 1, "/tab\there\nand a line\\ \x1b[2J", -1, 16, 16},
    };
    // Tables and the partition table have no path, so the text names them by their offset instead,
    // 66560 and 0. Volume -1 ties the partition table to no volume.
    report.structures = {
        {EntryKind::Directory, 1, "/photos", -1, 2048, 1024},
        {EntryKind::SystemFile, 0, "/$MFT", -1, 4096, 4096},
        {EntryKind::MetadataBlocks, 0, "", 66560, 1024, 512},
        {EntryKind::PartitionTable, -1, "", 0, 512, 512},
    };
    // Columns are bytes lost, size and name, parted by tabs, so a raw tab or newline in a name
    // would shift a column or start a false entry. Both are written as escapes, the backslash is
    // doubled to keep them unambiguous, and the escape byte becomes \x1b.
    EXPECT_EQ(DamageListText(report), "512\t5000\t1:/a.jpg\n"
                                      "?\t?\t2:/a.jpg\n"
                                      "16\t16\t2:/tab\\there\\nand a line\\\\ \\x1b[2J\n"
                                      "1024\t2048\tfolder 2:/photos\n"
                                      "4096\t4096\tsystem-file 1:/$MFT\n"
                                      "512\t1024\ttables 66560\n"
                                      "512\t512\tpartition-table 0\n");

    DamageReport bare;
    bare.volumes = {{0, 1 << 20, false}};
    bare.files = {{EntryKind::File, 0, "/a.jpg", -1, 5000, 512}};
    EXPECT_EQ(DamageListText(bare), "512\t5000\t/a.jpg\n") << "no partition, no number";
    // No entries means no text at all, not even a heading or an empty line.
    EXPECT_EQ(DamageListText(DamageReport{}), "");
}

// Every byte not marked copied is lost; a map that does not fit the image is never used.
TEST(LostRangesOfImage, ReadsOnlyAMapOfTheImagesLength) {
    TempDir dir;
    const std::string image = dir.Path("image.bin");
    WriteBytes(image, std::vector<char>(8192, 'x'));
    // Written next to the image under its name plus ".map", where the lookup goes when no map path
    // is given.
    ASSERT_TRUE(WriteRescueMap(image + ".map", 8192, {{512, 512}, {4096, 1024}}));
    ASSERT_TRUE(WriteRescueMap(dir.Path("tried.map"), 8192, {{0, 1024}}, MapStatus::NotTried));
    ASSERT_TRUE(WriteRescueMap(dir.Path("short.map"), 4096, {{0, 512}}));
    std::filesystem::create_directory(dir.Path("folder"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it like a plain file would hang here instead of failing.
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);

    // An empty map stands for the path derived from the image. The short map covers 4096 of the
    // 8192 bytes and must yield no ranges, not even the 512 bytes it marks.
    const struct {
        const char* name;
        std::string image;
        std::string map;
        LostRangesState state;
        std::vector<ByteRange> ranges;
        // Stays 0 unless the map marks bytes as not tried: the first case has 1536 lost bytes and
        // none of them counted here.
        std::int64_t neverTried = 0;
    } cases[] = {
        {"MapBeside", image, "", LostRangesState::Read, {{512, 512}, {4096, 1024}}},
        {"NeverTried", image, dir.Path("tried.map"), LostRangesState::Read, {{0, 1024}}, 1024},
        {"OtherLength", image, dir.Path("short.map"), LostRangesState::MapNotFitting, {}},
        {"MapIsAFolder", image, dir.Path("folder"), LostRangesState::MapNotFitting, {}},
        {"NoMap", image, dir.Path("missing.map"), LostRangesState::NoMap, {}},
        {"ImageMissing",
         dir.Path("missing.bin"),
         image + ".map",
         LostRangesState::ImageUnreadable,
         {}},
        {"ImageIsAFolder",
         dir.Path("folder"),
         image + ".map",
         LostRangesState::ImageUnreadable,
         {}},
        {"ImageIsAFifo", dir.Path("fifo"), image + ".map", LostRangesState::ImageUnreadable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LostRangesOfImage lost = ReadLostRanges(c.image, c.map);
        EXPECT_EQ(lost.state, c.state);
        EXPECT_EQ(lost.ranges, c.ranges);
        EXPECT_EQ(lost.neverTried, c.neverTried) << "bytes of the map no job tried";
        // The path looked at is reported in every case, also when no map was found or the image
        // could not be read.
        EXPECT_EQ(lost.mapPath, c.map.empty() ? image + ".map" : c.map);
    }
}

} // namespace
