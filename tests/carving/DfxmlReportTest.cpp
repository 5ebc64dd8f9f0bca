// The report PhotoRec writes, read whole or cut short, and entries that do not read.

#include "carving/DfxmlReport.h"

#include <gtest/gtest.h>

namespace {

// As PhotoRec 7.1 writes it, its header shortened.
constexpr const char* kReport = R"(<?xml version='1.0' encoding='UTF-8'?>
<dfxml xmloutputversion='1.0'>
  <source>
    <image_filename>card.img</image_filename>
    <volume>
      <byte_runs>
        <byte_run offset='0' img_offset='0' len='67108864'/>
      </byte_runs>
    </volume>
  </source>
  <fileobject>
    <filename>f0002051.png</filename>
    <filesize>36178</filesize>
    <byte_runs>
      <byte_run offset='0' img_offset='1050112' len='36352'/>
    </byte_runs>
  </fileobject>
  <fileobject>
    <filename>f0002122_a&amp;b.jpg</filename>
    <filesize>70000</filesize>
    <byte_runs>
      <byte_run offset='0' img_offset='1086464' len='32768'/>
      <byte_run offset="32768" img_offset="2097152" len="37376"/>
    </byte_runs>
  </fileobject>
</dfxml>
)";

// The volume's byte_run stands outside any fileobject and must not count as a file or a run. The
// second file also checks that &amp; is decoded and that attributes read the same in single and
// double quotes.
TEST(DfxmlReport, GivesEachFileWithItsRuns) {
    const std::vector<CarvedFile> files = ReadDfxmlReport(kReport);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "f0002051.png");
    EXPECT_EQ(files[0].size, 36178);
    ASSERT_EQ(files[0].runs.size(), 1u);
    EXPECT_EQ(files[0].runs[0].imageOffset, 1050112);
    // A run covers whole sectors, so it can be longer than the file: 71 sectors make 36352 bytes
    // for a size of 36178. The size, not the sum of the runs, tells where the file ends.
    EXPECT_EQ(files[0].runs[0].length, 36352);
    EXPECT_EQ(files[1].name, "f0002122_a&b.jpg");
    ASSERT_EQ(files[1].runs.size(), 2u);
    EXPECT_EQ(files[1].runs[1].fileOffset, 32768);
    EXPECT_EQ(files[1].runs[1].imageOffset, 2097152);
    EXPECT_EQ(files[1].runs[1].length, 37376);
}

TEST(DfxmlReport, LeavesOutWhatIsCutOrDoesNotRead) {
    const std::string whole = kReport;
    struct Case {
        const char* name;
        std::string report;
        std::size_t files;
    };
    // Searching from the first file's name skips the first fileobject tag, so this is the second
    // entry up to the end of the report. Put after a bad entry, it shows that the reader drops
    // only that entry and goes on.
    const std::string second = whole.substr(whole.find("  <fileobject>", whole.find("f0002051")));
    // The first cut falls right after the second file's name, the other in the middle of an
    // attribute name; the complete first file must still be given both times. An offset that does
    // not fit 64 bits drops its entry instead of wrapping to some other position.
    const Case cases[] = {
        {"cut inside the second file", whole.substr(0, whole.find("f0002122") + 20), 1},
        {"cut inside a run", whole.substr(0, whole.find("img_offset=\"2097152\"") + 5), 1},
        {"no size",
         "<fileobject><filename>a.jpg</filename><byte_runs><byte_run offset='0' "
         "img_offset='0' len='512'/></byte_runs></fileobject>" +
             second,
         1},
        {"a negative offset",
         "<fileobject><filename>a.jpg</filename><filesize>5</filesize>"
         "<byte_runs><byte_run offset='0' img_offset='-512' len='512'/>"
         "</byte_runs></fileobject>" +
             second,
         1},
        {"a number past 64 bits",
         "<fileobject><filename>a.jpg</filename><filesize>5</filesize>"
         "<byte_runs><byte_run offset='0' img_offset='99999999999999999999'"
         " len='512'/></byte_runs></fileobject>",
         0},
        {"no runs",
         "<fileobject><filename>a.jpg</filename><filesize>5</filesize>"
         "<byte_runs></byte_runs></fileobject>",
         0},
        {"empty", "", 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ReadDfxmlReport(test.report).size(), test.files) << test.name;
}

} // namespace
