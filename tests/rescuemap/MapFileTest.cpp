/*
 * Checks the text form of a rescue map and its handling on disk. The text tests send maps through
 * FormatMap and ParseMap and compare them as DescribeMap strings, which write a range as start,
 * status character and size, so 0:+256 is 256 copied bytes from 0. ParseMap gets the source length
 * beside the text and yields no map when the two disagree. The disk tests work in a temporary
 * folder with SaveMapFile, ReadMapFile and KeepBadMapFile, where a read reports the state Read,
 * Missing or NotFitting.
 */
#include "rescuemap/MapFile.h"

#include "tests/rescuemap/DescribeMap.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two times lie 3725 seconds apart, which is 1 h 2 min 5 s, so a start at 10:00:00 gives a
// current time of 11:02:05 in the header.
MapHeader Header(const std::string& source = "/dev/sr0") {
    const auto start =
        std::chrono::system_clock::from_time_t(1714557600); // 2024-05-01 10:00:00 UTC
    return {source, start, start + std::chrono::seconds(3725)};
}

// For 100000 bytes this gives copied 0 to 20000, a bad sector to 20512, non-scraped to 24608,
// failed 50000 to 82768 and copied from 99900, with untried gaps between. A length of 1 leaves the
// map untried throughout: the first mark has length 0 and the others reach outside the source, so
// Mark refuses them.
RescueMap MapWithEveryStatus(std::int64_t length) {
    RescueMap map(length);
    map.Mark(0, length / 5, MapStatus::Copied);
    map.Mark(length / 5, 512, MapStatus::BadSector);
    map.Mark(length / 5 + 512, 4096, MapStatus::NonScraped);
    map.Mark(length / 2, 32768, MapStatus::Failed);
    map.Mark(length - 100, 100, MapStatus::Copied);
    map.SetProgress({length / 2, MapPhase::Trimming, 3});
    return map;
}

// The example map of ddrescue's manual, 0x168000 bytes long.
constexpr const char* ManualExample = R"(# Mapfile. Created by GNU ddrescue version 1.27
# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile
# Start time:   2015-07-21 09:37:44
# Current time: 2015-07-21 09:38:19
# Copying non-tried blocks... Pass 1 (forwards)
# current_pos  current_status  current_pass
0x00120000     ?               1
#      pos        size  status
0x00000000  0x00117000  +
0x00117000  0x00000200  -
0x00117200  0x00001000  /
0x00118200  0x00007E00  *
0x00120000  0x00048000  ?
)";
// The last line of the example starts at 0x120000 and is 0x48000 long, which ends at 0x168000.
// ParseMap needs exactly this length; one byte more or less is refused further down.
constexpr std::int64_t ManualLength = 0x168000;

// The lengths run from an empty source to 5 TiB, where positions need more than 32 bits: a fifth
// of it is already 2 to the power of 40.
TEST(MapFileTest, AMapReadsBackAsItWasWritten) {
    for (const std::int64_t length :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{100000}, std::int64_t{5} << 40}) {
        SCOPED_TRACE(length);
        RescueMap map = length == 0 ? RescueMap(0) : MapWithEveryStatus(length);
        const std::optional<RescueMap> read = ParseMap(FormatMap(map, Header()), length);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(DescribeMap(*read), DescribeMap(map));
        EXPECT_EQ(read->Progress(), map.Progress());
    }
}

TEST(MapFileTest, TheHeaderNamesTheProgramTheSourceAndTheTimes) {
    std::string text;
    {
        // The C library keeps the zone it last read, so tzset follows the change of TZ, and runs
        // once more after the block, when the environment object is gone. Without the first call
        // the expected times could depend on the zone read earlier.
        ScopedEnvironment environment;
        environment.Set("TZ", "UTC");
        ::tzset();
        text = FormatMap(RescueMap(10), Header("/dev/sr0"));
    }
    ::tzset();
    EXPECT_TRUE(text.starts_with("# Mapfile. Created by Tellbrook version 1.")) << text;
    EXPECT_NE(text.find("\n# Source: /dev/sr0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# Start time:   2024-05-01 10:00:00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# Current time: 2024-05-01 11:02:05\n"), std::string::npos) << text;
    // A new map stands at position 0 in the copying phase, pass 1, and its single range covers the
    // 10 bytes as 0x0000000A.
    EXPECT_NE(text.find("\n0x00000000     ?               1\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n0x00000000  0x0000000A  ?\n")) << text;
}

TEST(MapFileTest, ASourceNameCannotAddLinesToTheMap) {
    RescueMap map(0x200);
    map.Mark(0, 0x100, MapStatus::BadSector);
    // The name carries a line break followed by text that looks like a range line claiming 0x200
    // copied bytes. Written raw, it would land in the map as data; escaped as \x0A and \x0D it
    // stays inside the comment line, and the parsed map still shows 256 bad and 256 untried bytes.
    const std::string text = FormatMap(map, Header("/tmp/x\n0x00000000 0x00000200 +\r\n#"));
    EXPECT_NE(text.find("# Source: /tmp/x\\x0A0x00000000 0x00000200 +\\x0D\\x0A#\n"),
              std::string::npos)
        << text;
    const std::optional<RescueMap> read = ParseMap(text, 0x200);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(DescribeMap(*read), "0:-256 256:?256");
}

TEST(MapFileTest, ReadsWhatDdrescueWrites) {
    // The first data line holds position, phase and pass, the later ones position, size and
    // status, so one character can mean two things: - is the retrying phase in the first and a bad
    // sector in the others. Numbers may be hexadecimal, decimal or octal with a leading 0, as in
    // 0400 for 256, and a missing pass counts as 1. A # opens a comment at the start of a line or
    // after a blank.
    const struct {
        const char* name;
        std::string text;
        std::int64_t length;
        // The expected DescribeMap string, in decimal: the manual's bad sector at 0x00117000 with
        // size 0x00000200 becomes 1142784:-512.
        const char* ranges;
        MapProgress progress;
    } cases[] = {
        {"ManualExample",
         ManualExample,
         ManualLength,
         "0:+1142784 1142784:-512 1143296:/4096 1147392:*32256 1179648:?294912",
         {0x120000, MapPhase::Copying, 1}},
        {"NoPassBeforeVersion1_20",
         "0x100 -\n0x0 0x100 +\n0x100 0x100 -\n",
         0x200,
         "0:+256 256:-256",
         {0x100, MapPhase::Retrying, 1}},
        {"DecimalAndOctal",
         "0 + 2\n0 256 +\n256 0400 *\n",
         512,
         "0:+256 256:*256",
         {0, MapPhase::Finished, 2}},
        {"CommentsBlanksTabsAndCarriageReturns",
         "\n# comment\r\n  \t\n0x0\t?\t1 # where it was\r\n#pos size status\n0x0 0x10 +  #c\r\n"
         "\n0x10 0x10 ? # last\n# end",
         0x20,
         "0:+16 16:?16",
         {0, MapPhase::Copying, 1}},
        {"EqualNeighboursJoin",
         "0 ? 1\n0 0x10 +\n0x10 0x10 +\n",
         0x20,
         "0:+32",
         {0, MapPhase::Copying, 1}},
        {"EmptySource", "0 + 1\n", 0, "", {0, MapPhase::Finished, 1}},
        {"NoFinalLineBreak", "0 ? 1\n0 0x10 -", 0x10, "0:-16", {0, MapPhase::Copying, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RescueMap> map = ParseMap(c.text, c.length);
        // Stops the test on a refused text, since the checks after it dereference the map.
        ASSERT_TRUE(map.has_value());
        EXPECT_EQ(DescribeMap(*map), c.ranges);
        EXPECT_EQ(map->Progress(), c.progress);
    }
}

// The texts probe the rules ParseMap keeps: ranges start at 0, follow one another without gap or
// overlap, have a size above 0 and end exactly at the source length. Numbers must fit as well:
// 0x10000000000000000 is 2 to the power of 64, and 0x10 plus 0x7FFFFFFFFFFFFFFF goes past the
// signed 64-bit maximum.
TEST(MapFileTest, AMapThatDoesNotFitIsNeverTrusted) {
    const std::string good = ManualExample;
    const struct {
        const char* name;
        // A std::string and not a character pointer, because the last two cases hold NUL bytes and
        // give their size explicitly; a pointer would end the text at the first NUL.
        std::string text;
        // Cases that give no length are measured against the manual's source. Cut by 10
        // characters, its last line ends as 0x00120000 0x00 with no status; cut at that line, the
        // ranges stop at 0x120000, short of 0x168000.
        std::int64_t length = ManualLength;
    } cases[] = {
        {"Empty", ""},
        {"OnlyComments", "# Mapfile\n# nothing else\n"},
        {"TruncatedInALine", good.substr(0, good.size() - 10)},
        {"TruncatedAtALine", good.substr(0, good.rfind("0x00120000  0x"))},
        {"StatusLineOnly", "0 ? 1\n", 100},
        {"ShorterSource", good, ManualLength - 1},
        {"LongerSource", good, ManualLength + 1},
        {"NegativeSourceLength", "0 ? 1\n", -1},
        // The sizes add up to the length in each of these; only the positions are wrong.
        {"DoesNotStartAtZero", "0 ? 1\n0x10 0x10 +\n0x20 0x10 -\n", 0x20},
        {"Gap", "0 ? 1\n0 0x10 +\n0x11 0x8 +\n0x19 0x8 -\n", 0x20},
        {"Overlap", "0 ? 1\n0 0x10 +\n0x8 0x8 -\n0x10 0x8 -\n", 0x20},
        {"OutOfOrder", "0 ? 1\n0x10 0x10 +\n0 0x10 -\n", 0x20},
        {"ZeroSize", "0 ? 1\n0 0x10 +\n0x10 0 -\n0x10 0x10 -\n", 0x20},
        {"NegativeSize", "0 ? 1\n0 -0x10 +\n", 0x10},
        {"PastTheEnd", "0 ? 1\n0 0x30 +\n", 0x20},
        {"HugeNumber", "0 ? 1\n0 0x10000000000000000 +\n", 0x20},
        {"SumOverflows", "0 ? 1\n0 0x10 +\n0x10 0x7FFFFFFFFFFFFFFF +\n", 0x20},
        {"PositionPastTheEnd", "0x21 ? 1\n0 0x20 +\n", 0x20},
        {"UnknownStatus", "0 ? 1\n0 0x20 X\n", 0x20},
        {"PhaseAsRangeStatus", "0 ? 1\n0 0x20 F\n", 0x20},
        {"UnknownPhase", "0 X 1\n0 0x20 +\n", 0x20},
        {"PassZero", "0 ? 0\n0 0x20 +\n", 0x20},
        {"PassNotDecimal", "0 ? 0x1\n0 0x20 +\n", 0x20},
        {"PassTooLarge", "0 ? 4294967296\n0 0x20 +\n", 0x20},
        {"StatusLineMissing", "0 0x20 +\n", 0x20},
        {"ExtraWord", "0 ? 1\n0 0x20 + 5\n", 0x20},
        {"HashInsideAWord", "0 ? 1\n0 0x20 +#\n", 0x20},
        {"BadDigits", "0 ? 1\n0 0x2G +\n", 0x20},
        {"EightInOctal", "0 ? 1\n0 08 +\n", 8},
        {"BareHexPrefix", "0 ? 1\n0x 0x20 +\n", 0x20},
        {"PlusSign", "0 ? 1\n+0 0x20 +\n", 0x20},
        {"BinaryJunk",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\n\x03\0>\0\x01\0\0\0",
                     20),
         0x20},
        {"NulInsideAWord", std::string("0 ? 1\n0 0x20\0 +\n", 16), 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseMap(c.text, c.length).has_value());
    }
}

// Gives each test a temporary folder of its own and a map path inside it, where no file stands
// until the test puts one there.
class MapFileOnDiskTest : public testing::Test {
protected:
    // Must stay above path, whose initializer calls dir.Path: members are initialized in the order
    // they are declared.
    TempDir dir;
    std::string path = dir.Path("image.map");

    void Write(const std::string& text) { WriteBytes(path, {text.begin(), text.end()}); }
};

TEST_F(MapFileOnDiskTest, ASavedMapIsReadBack) {
    const RescueMap map = MapWithEveryStatus(100000);
    ASSERT_TRUE(SaveMapFile(path, map, Header()));
    MapFileRead read = ReadMapFile(path, 100000);
    ASSERT_EQ(read.state, MapFileState::Read);
    EXPECT_EQ(DescribeMap(*read.map), DescribeMap(map));
    // An absent file is told apart from one that is there but does not fit.
    EXPECT_EQ(ReadMapFile(dir.Path("other.map"), 100000).state, MapFileState::Missing);
}

TEST_F(MapFileOnDiskTest, SavingCreatesTheMissingFolderAndFailsWhereNoneCanBe) {
    // Two folder levels are missing here, and SaveMapFile makes both.
    const std::string nested = dir.Path("state/tellbrook/dev-sdb.map");
    ASSERT_TRUE(SaveMapFile(nested, RescueMap(10), Header()));
    EXPECT_EQ(ReadMapFile(nested, 10).state, MapFileState::Read);

    // path is now a regular file, so no folder of that name can be made for the map to go in.
    Write("a file, not a folder");
    EXPECT_FALSE(SaveMapFile(path + "/dev-sdb.map", RescueMap(10), Header()));
    // Here a folder already bears the map's own name, and a save does not replace it.
    std::filesystem::create_directory(dir.Path("folder.map"));
    EXPECT_FALSE(SaveMapFile(dir.Path("folder.map"), RescueMap(10), Header()));
}

// Opening a pipe for reading normally blocks until a writer comes, and /dev/zero delivers bytes
// without end, so a reader that took them for plain files would hang. An empty file counts as not
// fitting rather than missing, even for a source of 0 bytes, because it has no status line.
TEST_F(MapFileOnDiskTest, WhatIsNoMapFileDoesNotFitAndIsNotWaitedFor) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"Folder",
         [](const std::string& p) {
             std::filesystem::create_directory(p);
         }},
        {"Pipe",
         [](const std::string& p) {
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
        {"Device",
         [](const std::string& p) {
             std::filesystem::create_symlink("/dev/zero", p);
         }},
        {"Empty",
         [](const std::string& p) {
             WriteBytes(p, {});
         }},
        {"TooLarge",
         [](const std::string& p) {
             // These four bytes alone would be a status line for a source of 0 bytes, with the
             // pass left out. The resize then takes the file one byte over the limit.
             WriteBytes(p, {'0', ' ', '?', '\n'});
             std::filesystem::resize_file(p, MaxMapFileBytes + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = dir.Path(std::string(c.name) + ".map");
        c.make(where);
        EXPECT_EQ(ReadMapFile(where, 0).state, MapFileState::NotFitting);
    }
}

// What stands at the path is moved to the same name with .bad added. An older .bad file gives way,
// so the latest bad map is the one kept.
TEST_F(MapFileOnDiskTest, ABadMapIsKeptBesideAsBad) {
    WriteBytes(path + ".bad", {'o', 'l', 'd'});
    Write("garbage");
    ASSERT_TRUE(KeepBadMapFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadBytes(path + ".bad"), (std::vector<char>{'g', 'a', 'r', 'b', 'a', 'g', 'e'}));

    const std::string folder = dir.Path("folder.map");
    std::filesystem::create_directory(folder);
    // A folder in the map's place is moved aside too, which frees the name: a save that such a
    // folder would block succeeds afterwards.
    ASSERT_TRUE(KeepBadMapFile(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder + ".bad"));
    EXPECT_TRUE(SaveMapFile(folder, RescueMap(1), Header()));

    // With nothing to move, the call reports failure.
    EXPECT_FALSE(KeepBadMapFile(dir.Path("missing.map")));
}

} // namespace
