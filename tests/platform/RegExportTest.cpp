#include "platform/RegExport.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <random>

namespace {

RegistryValue Value(std::uint32_t type, std::string_view bytes) {
    RegistryValue value{type, {}};
    for (const char c : bytes)
        value.data.push_back(static_cast<std::byte>(c));
    return value;
}

using namespace std::string_literals;

TEST(RegExportTest, ValuesReadBackByteForByteInTheirReadableForm) {
    const struct {
        const char* what;
        std::string name;
        RegistryValue value;
        std::string line;
    } cases[] = {
        {"number", "MaxListBoxCount", Value(RegistryType::DWord, "\xf4\x01\0\0"s),
         R"("MaxListBoxCount"=dword:000001f4)"},
        {"minus one", "Details", Value(RegistryType::DWord, "\xff\xff\xff\xff"),
         R"("Details"=dword:ffffffff)"},
        {"text needing escapes", "FileFrom", Value(RegistryType::String, "C:\\a\\\"b\"\0"s),
         R"("FileFrom"="C:\\a\\\"b\"")"},
        {"non-ASCII text with a leading blank", "FileTo",
         Value(RegistryType::String, " /home/zo\xc3\xab/\xe3\x83\x95.img\0"s),
         "\"FileTo\"=\" /home/zo\xc3\xab/\xe3\x83\x95.img\""},
        {"empty text", "Empty", Value(RegistryType::String, "\0"s), R"("Empty"="")"},
        {"the key's default value", "", Value(RegistryType::String, "x\0"s), R"(@="x")"},
        {"name needing escapes", "a\"b\\c", Value(RegistryType::DWord, "\1\0\0\0"s),
         R"("a\"b\\c"=dword:00000001)"},
        {"text without its zero", "T", Value(RegistryType::String, "ab"), R"("T"=hex(1):61,62)"},
        {"text with a line break", "T", Value(RegistryType::String, "a\nb\0"s),
         R"("T"=hex(1):61,0a,62,00)"},
        {"text with an inner zero", "T", Value(RegistryType::String, "a\0b\0"s),
         R"("T"=hex(1):61,00,62,00)"},
        {"cut UTF-8 sequence", "T", Value(RegistryType::String, "\xc3\0"s), R"("T"=hex(1):c3,00)"},
        {"overlong UTF-8", "T", Value(RegistryType::String, "\xc0\xaf\0"s),
         R"("T"=hex(1):c0,af,00)"},
        {"UTF-8 surrogate", "T", Value(RegistryType::String, "\xed\xa0\x80\0"s),
         R"("T"=hex(1):ed,a0,80,00)"},
        {"beyond U+10FFFF", "T", Value(RegistryType::String, "\xf4\x90\x80\x80\0"s),
         R"("T"=hex(1):f4,90,80,80,00)"},
        {"four-byte UTF-8", "T", Value(RegistryType::String, "\xf0\x9f\x92\xbf\0"s),
         "\"T\"=\"\xf0\x9f\x92\xbf\""},
        {"empty text data", "T", Value(RegistryType::String, ""), R"("T"=hex(1):)"},
        {"8-byte number", "N", Value(RegistryType::DWord, "\1\2\3\4\5\6\7\x08"),
         R"("N"=hex(4):01,02,03,04,05,06,07,08)"},
        {"binary", "B", Value(RegistryType::Binary, "\x00\xff"s), R"("B"=hex:00,ff)"},
        {"empty binary", "B", Value(RegistryType::Binary, ""), R"("B"=hex:)"},
        {"other type", "M", Value(7, "a\0\0"s), R"("M"=hex(7):61,00,00)"},
        {"type beyond one digit", "Q", Value(0x2000000b, "\x01"), R"("Q"=hex(2000000b):01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryTree tree;
        tree.SetValue("Software\\Orvin", c.name, c.value);
        const std::string text = WriteRegExport(tree);
        EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin]\n" + c.line + "\n");

        RegExportReader reader;
        reader.Feed(text);
        const RegistryTree back = reader.Finish();
        const RegistryValue* found = back.FindValue("Software\\Orvin", c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, c.value);
    }
}

// Damaged or hand-written text, and the clean file that the next write makes of it.
TEST(RegExportTest, DamagedTextKeepsEveryLineThatParses) {
    const std::string header = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";
    const std::string enormous(MaxRegExportLine + 10, 'x');
    const struct {
        const char* what;
        std::string text;
        std::string clean;
    } cases[] = {
        {"garbage between values",
         header + "\"x\"=dword:1\ngarbage\n\0\xff\xfe\x01\n=\n\"y\"=\"t\"\n"s,
         header + "\"x\"=dword:00000001\n\"y\"=\"t\"\n"},
        {"truncated last lines", header + "\"x\"=dword:2\n\"y\"=\"unterminated",
         header + "\"x\"=dword:00000002\n"},
        {"last line without its line break", header + "\"x\"=dword:2",
         header + "\"x\"=dword:00000002\n"},
        {"hex list cut off in its continuation", header + "\"x\"=dword:2\n\"y\"=hex:01,\\\n",
         header + "\"x\"=dword:00000002\n"},
        {"section without a closing bracket",
         header + "\"x\"=dword:1\n[HKEY_CURRENT_USER\\B\n\"y\"=dword:2\n",
         header + "\"x\"=dword:00000001\n"},
        {"section of another root",
         "[HKEY_LOCAL_MACHINE\\Software]\n\"m\"=dword:1\n" + header + "\"x\"=dword:1\n",
         header + "\"x\"=dword:00000001\n"},
        {"values before any section", "\"m\"=dword:1\n" + header, header},
        {"broken key paths",
         "[HKEY_CURRENT_USER\\A\\\\B]\n\"m\"=dword:1\n[HKEY_CURRENT_USERX]\n\"n\"=dword:1\n"
         "[HKEY_CURRENT_USER\\]\n\"r\"=dword:1\n",
         "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"r\"=dword:00000001\n"},
        {"broken data forms",
         header + "\"a\"=dword:123456789\n\"b\"=dword:xyz\n\"c\"=hex:100\n\"d\"=hex(zz):00\n"
                  "\"e\"=-\n\"f\"=\"t\" junk\n\"g\"=hex:01,,02\n\"h\"=hex:01,\n\"i\"=dword:\n"
                  "\"j\"=hex:1, 2 ,3\n",
         header + "\"j\"=hex:01,02,03\n"},
        {"a name holding a control character", header + "\"a\tb\"=dword:1\n", header},
        {"hand-written: mark, CRLF, comments, blanks, lower case",
         "\xEF\xBB\xBFREGEDIT4\r\n; mine\r\n\r\n  [hkey_current_user\\A]  \r\n"
         "  \"x\" = dword:14  \r\n\"p\"=\"C:\\dir\\file\"\r\n",
         header + "\"p\"=\"C:\\\\dir\\\\file\"\n\"x\"=dword:00000014\n"},
        {"hex list over several lines", header + "\"m\"=hex(7):61,00,\\\n  62,00,\\\n  00,00\n",
         header + "\"m\"=hex(7):61,00,62,00,00,00\n"},
        {"hex list whose last line goes on into the next section",
         header + "\"a\"=hex:01,02\n\"m\"=hex:01,\\\n  02,\\\n[HKEY_CURRENT_USER\\B]\n"
                  "\"b\"=dword:2\n",
         header + "\"a\"=hex:01,02\n\n[HKEY_CURRENT_USER\\B]\n\"b\"=dword:00000002\n"},
        {"same, hand-written: CRLF and a header indented",
         header + "\"m\"=hex:01,\\\r\n  [HKEY_CURRENT_USER\\B]  \r\n\"b\"=dword:2\r\n",
         header + "\n[HKEY_CURRENT_USER\\B]\n\"b\"=dword:00000002\n"},
        {"same key and value in other cases, the last one wins",
         header + "\"x\"=dword:1\n[hkey_current_user\\a]\n\"X\"=dword:2\n\"y\"=dword:3\n",
         header + "\"x\"=dword:00000002\n\"y\"=dword:00000003\n"},
        {"enormous value line", header + "\"x\"=\"" + enormous + "\"\n\"y\"=dword:3\n",
         header + "\"y\"=dword:00000003\n"},
        {"enormous section line", header + "\"x\"=dword:1\n[" + enormous + "]\n\"y\"=dword:3\n",
         header + "\"x\"=dword:00000001\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegExportReader whole;
        whole.Feed(c.text);
        EXPECT_EQ(WriteRegExport(whole.Finish()), c.clean);

        // The file arrives in pieces; a line cut between two of them must read the same.
        RegExportReader pieces;
        for (std::size_t i = 0; i < c.text.size(); i += 7)
            pieces.Feed(std::string_view(c.text).substr(i, 7));
        EXPECT_EQ(WriteRegExport(pieces.Finish()), c.clean);
    }
}

// A sound file damaged at random places: reading never fails, and what the next write makes
// of it reads back as the very same file.
TEST(RegExportTest, DamagedFileReadsIntoAFileThatReadsBackUnchanged) {
    const std::string sound = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n"
                              "\"Details\"=dword:ffffffff\n\"FileFrom\"=\" /m\xc3\xa9"
                              "dia/\\\"a\\\"\\\\b\"\n"
                              "@=hex(7):61,00,\\\n  62,00,00,00\n\"Raw\"=hex:00,ff\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"T\"=hex(1):0a,00\r\n";
    const std::string marks = "[]\"\\=,\n\r\xc3\0"s;
    std::mt19937 random(20261215);
    for (int round = 0; round < 2000; ++round) {
        std::string text = sound;
        for (int damage = 1 + static_cast<int>(random() % 4); damage > 0; --damage) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.erase(at, random() % 8);
                break;
            case 1:
                text.insert(at, 1, marks[random() % marks.size()]);
                break;
            default:
                text.resize(at);
                break;
            }
        }
        SCOPED_TRACE(testing::PrintToString(text));

        RegExportReader first;
        first.Feed(text);
        const std::string clean = WriteRegExport(first.Finish());
        RegExportReader second;
        second.Feed(clean);
        EXPECT_EQ(WriteRegExport(second.Finish()), clean);
    }
}

TEST(RegExportTest, KeyExistsWhenItOrAKeyBelowItIsListed) {
    RegExportReader reader;
    reader.Feed("[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n");
    const RegistryTree tree = reader.Finish();
    for (const char* path :
         {"", "Software", "software\\ORVIN", "Software\\Orvin\\Tellbro\\Options"})
        EXPECT_TRUE(tree.HasKey(path)) << path;
    for (const char* path :
         {"Soft", "Software\\Orvin\\Tell", "Software\\Orvin\\Tellbro\\Options\\X"})
        EXPECT_FALSE(tree.HasKey(path)) << path;
}

} // namespace
