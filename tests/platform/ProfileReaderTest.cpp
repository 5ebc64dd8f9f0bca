#include "platform/ProfileReader.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

struct ProfileCase {
    std::string name;
    std::string file;
    std::string key;
    std::string expected;
};

std::string Write(const TempDir& dir, const std::string& text) {
    const std::string path = dir.Path("profile.ini");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

TEST(ProfileReader, ReadsValuesByTheProfileRules) {
    const std::vector<ProfileCase> cases = {
        {"plain", "[Language]\n75=Read\n", "75", "Read"},
        {"section and key without case", "[lAnGuAgE]\nKey=v\n", "kEY", "v"},
        {"blanks around names and value", "  [ Language ]  \n  75  =  a b  \n", "75", "a b"},
        {"tabs are blanks", "[Language]\n75=\t x \t\n", "75", "x"},
        {"double quotes", "[Language]\n75=\"  a  \"\n", "75", "  a  "},
        {"single quotes", "[Language]\n75='b'\n", "75", "b"},
        {"only one pair of quotes", "[Language]\n75=\"\"c\"\"\n", "75", "\"c\""},
        {"unmatched quotes stay", "[Language]\n75=\"d'\n", "75", "\"d'"},
        {"lone quote stays", "[Language]\n75=\"\n", "75", "\""},
        {"CR LF lines", "[Language]\r\n75=crlf\r\n76=x\r\n", "75", "crlf"},
        {"last line without newline", "[Language]\n75=end", "75", "end"},
        {"byte order mark", "\xEF\xBB\xBF[Language]\n75=bom\n", "75", "bom"},
        {"first of two keys", "[Language]\n75=one\n75=two\n", "75", "one"},
        {"key in another section", "[Other]\n75=no\n[Language]\n76=x\n", "75", "<default>"},
        {"section seen again", "[Language]\n1=a\n[Other]\n[Language]\n75=again\n", "75", "again"},
        {"comment line", "[Language]\n;75=no\n", "75", "<default>"},
        {"line without equals", "[Language]\n75\n", "75", "<default>"},
        {"empty value", "[Language]\n75=\n", "75", ""},
        {"equals in value", "[Language]\n75=a=b\n", "75", "a=b"},
        {"no section", "75=x\n", "75", "<default>"},
        {"empty file", "", "75", "<default>"},
        {"binary garbage", std::string("\0\xFF[\n=\n]\0", 8), "75", "<default>"},
        {"non-ASCII kept", "[Language]\n75=Größe €\n", "75", "Größe €"},
    };
    TempDir dir;
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadProfileString("Language", c.key, "<default>", Write(dir, c.file), 4096),
                  c.expected);
    }
}

struct CutCase {
    std::string value;
    std::size_t bufferSize;
    std::string expected;
};

TEST(ProfileReader, CutsAtTheBufferWithoutSplittingACharacter) {
    const std::string a254(254, 'a');
    const std::vector<CutCase> cases = {
        {a254 + "b", 256, a254 + "b"},
        {a254 + "bc", 256, a254 + "b"},
        {a254 + "é", 256, a254},       // two bytes, one free
        {a254 + "é", 257, a254 + "é"}, // exactly fits
        {"日本", 6, "日"},             // three-byte characters
        {"😀", 4, ""},
        {"x", 1, ""},
        {"x", 0, ""},
    };
    TempDir dir;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.value.size());
        SCOPED_TRACE(c.bufferSize);
        EXPECT_EQ(ReadProfileString("Language", "0", "",
                                    Write(dir, "[Language]\n0=" + c.value + "\n"), c.bufferSize),
                  c.expected);
    }
    EXPECT_EQ(ReadProfileString("Language", "0", a254 + "é", dir.Path("missing"), 256), a254);
}

TEST(ProfileReader, LongTextsAreCutAt4095Bytes) {
    TempDir dir;
    const std::string path = Write(dir, "[Language]\n1=" + std::string(10000, 'x') + "\n2=y\n");
    EXPECT_EQ(ReadProfileString("Language", "1", "", path, 4096), std::string(4095, 'x'));
    EXPECT_EQ(ReadProfileString("Language", "2", "", path, 4096), "y");
}

// A file of one endless line, or a pipe nobody writes to, must neither exhaust memory
// nor stall the program.
TEST(ProfileReader, HostileFilesGiveTheDefault) {
    TempDir dir;
    {
        std::ofstream huge(dir.Path("huge.ini"), std::ios::binary);
        huge << "[Language]\n0=";
        const std::string chunk(1 << 20, 'z');
        for (int i = 0; i < 32; ++i) {
            huge << chunk;
        }
        huge << "\n1=after\n";
    }
    EXPECT_EQ(ReadProfileString("Language", "0", "", dir.Path("huge.ini"), 4096).size(), 4095U);
    EXPECT_EQ(ReadProfileString("Language", "1", "", dir.Path("huge.ini"), 4096), "after");

    ASSERT_EQ(::mkfifo(dir.Path("pipe.ini").c_str(), 0600), 0);
    EXPECT_EQ(ReadProfileString("Language", "0", "d", dir.Path("pipe.ini"), 4096), "d");
    EXPECT_EQ(ReadProfileString("Language", "0", "d", dir.Root().string(), 4096), "d");
}

} // namespace
