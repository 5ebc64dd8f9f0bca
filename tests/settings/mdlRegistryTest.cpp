#include "settings/mdlRegistry.h"

#include "platform/RegExport.h"
#include "platform/Registry.h"
#include "tests/support/ConfigHome.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

constexpr char Key[] = "HKCU\\Software\\Orvin\\Tellbro\\Test";

// Puts a value of any type and bytes under Key, as another program might have.
void StoreRaw(const std::string& name, std::uint32_t type, const std::string& bytes) {
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(
        LocalRegistry().CreateKey(RegistryRoot::CurrentUser, "Software\\Orvin\\Tellbro\\Test", key),
        RegistryStatus::Success);
    ASSERT_EQ(
        key->SetValue(name, type,
                      std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size())),
        RegistryStatus::Success);
}

std::string StoreText(const ConfigHome& home) {
    const std::vector<char> bytes = ReadBytes(home.StorePath());
    return {bytes.begin(), bytes.end()};
}

class mdlRegistryTest : public testing::Test {
protected:
    ConfigHome home;
};

TEST(ParseRegistryPathTest, SplitsRootAndSubKey) {
    const struct {
        std::string path;
        std::uint32_t root;
        std::string subKey;
    } cases[] = {
        {"HKCU\\Software\\Orvin", RegistryRoot::CurrentUser, "Software\\Orvin"},
        {"hkcu\\Software\\Orvin\\", RegistryRoot::CurrentUser, "Software\\Orvin"},
        {"Hkey_Current_User\\X", RegistryRoot::CurrentUser, "X"},
        {"HKCU", RegistryRoot::CurrentUser, ""},
        {"HKCU\\", RegistryRoot::CurrentUser, ""},
        {"HKLM\\A\\\\", RegistryRoot::LocalMachine, "A\\"},
        {"HKEY_LOCAL_MACHINE\\A", RegistryRoot::LocalMachine, "A"},
        {"hkcr\\.txt", RegistryRoot::ClassesRoot, ".txt"},
        {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot, ""},
        {"HKEY_USERS\\.DEFAULT", RegistryRoot::Users, ".DEFAULT"},
        {"HKU\\.DEFAULT", RegistryRoot::None, ".DEFAULT"},
        {"HKEY_PERFORMANCE_DATA", RegistryRoot::PerformanceData, ""},
        {"HKCC\\System", RegistryRoot::CurrentConfig, "System"},
        {"HKEY_CURRENT_CONFIG\\System", RegistryRoot::CurrentConfig, "System"},
        {"HKEY_DYN_DATA\\x", RegistryRoot::DynData, "x"},
        {"HKCU Software", RegistryRoot::None, ""},
        {"\\Software", RegistryRoot::None, "Software"},
        {"", RegistryRoot::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const RegistryPath parsed = ParseRegistryPath(c.path);
        EXPECT_EQ(parsed.root, c.root);
        EXPECT_EQ(parsed.subKey, c.subKey);
    }
}

TEST_F(mdlRegistryTest, NumbersAreReadFromAnyValueOfAtMostFourBytes) {
    const struct {
        const char* what;
        std::uint32_t type;
        std::string bytes;
        std::int32_t expected;
    } cases[] = {
        {"all bits set", RegistryType::DWord, "\xff\xff\xff\xff", -1},
        {"little-endian", RegistryType::DWord, "\xf4\x01\0\0"s, 500},
        {"the text \"7\"", RegistryType::String, "7\0"s, 55},
        {"three bytes", RegistryType::Binary, "\x01\x02\x03", 0x030201},
        {"no bytes", RegistryType::Binary, "", 0},
        {"eight bytes", RegistryType::DWord, "\1\2\3\4\5\6\7\x08", 1234},
        {"five bytes of text", RegistryType::String, "1234\0"s, 1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRaw("Value", c.type, c.bytes);
        EXPECT_EQ(GetRegistryLong(Key, "Value", 1234, false), c.expected);
    }
}

TEST_F(mdlRegistryTest, TextsAreReadWhenTheyFitTheBuffer) {
    const std::string longest(4095, 'a');
    const struct {
        const char* what;
        std::uint32_t type;
        std::string bytes;
        std::int32_t maxLength;
        std::string expected;
    } cases[] = {
        {"4095 characters in the default buffer", RegistryType::String, longest + '\0', 0, longest},
        {"4096 characters in the default buffer", RegistryType::String, longest + "b\0"s, 0,
         "default"},
        {"negative length means the default buffer", RegistryType::String, longest + '\0', -5,
         longest},
        {"exactly the given length", RegistryType::String, "ab\0"s, 3, "ab"},
        {"one past the given length", RegistryType::String, "abc\0"s, 3, "default"},
        {"empty text", RegistryType::String, "\0"s, 0, ""},
        {"empty data", RegistryType::Binary, "", 0, ""},
        {"last byte taken for the zero", RegistryType::String, "ab", 0, "a"},
        {"a number", RegistryType::DWord, "7\0\0\0"s, 0, "7\0\0"s},
        {"non-ASCII", RegistryType::String, "zo\xc3\xab\0"s, 0, "zo\xc3\xab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRaw("Value", c.type, c.bytes);
        EXPECT_EQ(GetRegistryString(Key, "Value", "default", false, c.maxLength), c.expected);
    }
}

TEST_F(mdlRegistryTest, FailedReadsStoreTheDefaultOnlyWhenAsked) {
    EXPECT_EQ(GetRegistryLong(Key, "Missing", 7, false), 7);
    EXPECT_EQ(GetRegistryString(Key, "Missing", "x", false, 0), "x");
    EXPECT_FALSE(std::filesystem::exists(home.StorePath()));

    EXPECT_EQ(GetRegistryLong(Key, "Number", -1, true), -1);
    EXPECT_EQ(GetRegistryString(Key, "Text", "x", true, 0), "x");
    StoreRaw("TooLong", RegistryType::Binary, "12345678");
    EXPECT_EQ(GetRegistryLong(Key, "TooLong", 9, true), 9);
    EXPECT_EQ(StoreText(home), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Test]\n"
                               "\"Number\"=dword:ffffffff\n\"Text\"=\"x\"\n"
                               "\"TooLong\"=dword:00000009\n");
}

TEST_F(mdlRegistryTest, WritesCreateTheWholePathAndReadBackUnderAnySpelling) {
    SetRegistryLong("HKEY_CURRENT_USER\\A\\B\\C", "N", -2);
    SetRegistryString("hkcu\\A\\B\\C\\", "T", "a \"b\" \\c");
    SetRegistryLong("HKCU", "AtRoot", 3);
    EXPECT_EQ(GetRegistryLong("Hkcu\\a\\b\\c\\", "n", 0, false), -2);
    EXPECT_EQ(GetRegistryString("HKEY_CURRENT_USER\\A\\B\\C", "T", "", false, 0), "a \"b\" \\c");
    EXPECT_EQ(GetRegistryLong("HKEY_CURRENT_USER\\", "AtRoot", 0, false), 3);
    EXPECT_EQ(GetRegistryLong("HKCU\\A\\B", "N", 0, false), 0);
}

TEST_F(mdlRegistryTest, WritesOutsideTheUsersBranchStoreNothing) {
    for (const char* path : {"HKU\\Software\\X", "HKLM\\Software\\X", "HKEY_USERS\\X",
                             "Software\\X", "", "HKCU\\X\\\\Y"}) {
        SCOPED_TRACE(path);
        SetRegistryLong(path, "N", 1);
        SetRegistryString(path, "T", "t");
        EXPECT_EQ(GetRegistryLong(path, "N", 5, true), 5);
        EXPECT_EQ(GetRegistryString(path, "T", "d", true, 0), "d");
    }
    EXPECT_FALSE(std::filesystem::exists(home.StorePath()));
}

TEST_F(mdlRegistryTest, ValuesStoredTogetherReadBackAsSingleWritesWouldGiveThem) {
    StoreRaw("Old", RegistryType::DWord, "\1\0\0\0"s);
    SetRegistryValues("hkcu\\Software\\Orvin\\Tellbro\\Test\\",
                      RegistryValueList().Long("N", -2).String("T", "a \"b\" \\c").String("E", ""));
    EXPECT_EQ(StoreText(home), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Test]\n"
                               "\"E\"=\"\"\n\"N\"=dword:fffffffe\n\"Old\"=dword:00000001\n"
                               "\"T\"=\"a \\\"b\\\" \\\\c\"\n");
    // A key missing with every key above it is made in the same step.
    SetRegistryValues("HKCU\\A\\B", RegistryValueList().Long("N", 1));
    EXPECT_EQ(GetRegistryLong("HKCU\\A\\B", "N", 0, false), 1);
}

TEST_F(mdlRegistryTest, ValuesStoredTogetherAreAllStoredOrNone) {
    const struct {
        const char* what;
        const char* path;
        RegistryValueList values;
    } cases[] = {
        {"a name that cannot be stored", Key,
         RegistryValueList().Long("N", 1).String("line\nbreak", "t")},
        {"a text too long for the store", Key,
         RegistryValueList().Long("N", 1).String("T", std::string(MaxRegExportLine, 'x'))},
        {"another user's branch", "HKU\\Software\\X", RegistryValueList().Long("N", 1)},
        {"the machine's branch", "HKLM\\Software\\X", RegistryValueList().Long("N", 1)},
        {"a broken key path", "HKCU\\X\\\\Y", RegistryValueList().Long("N", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRegistryValues(c.path, c.values);
        EXPECT_FALSE(std::filesystem::exists(home.StorePath()));
    }
}

// Two copies of the program saving at the same moment: each one's values survive.
TEST_F(mdlRegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int Writes = 40;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            char go;
            const bool started = ::read(start[0], &go, 1) == 0;
            for (int i = 0; started && i < Writes; ++i) {
                SetRegistryLong(Key, prefix + std::to_string(i), i);
                SetRegistryString(Key, "Shared", prefix);
            }
            ::_exit(started ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // both children start writing now
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < Writes; ++i)
            EXPECT_EQ(GetRegistryLong(Key, prefix + std::to_string(i), -1, false), i)
                << prefix << i;
    }
    const std::string shared = GetRegistryString(Key, "Shared", "", false, 0);
    EXPECT_TRUE(shared == "A" || shared == "B") << shared;
}

} // namespace
