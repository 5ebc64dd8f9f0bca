/*
 * Checks that the options pass unchanged between the set in memory and the registry text file that
 * stores them. Options() gives one set shared by the tests, SetDefaultOptions resets it,
 * LoadOptions fills it from the store and SaveOptions writes the whole set out. An option with no
 * usable value in the store ends at its default when SetDefaultOptions and LoadOptions run in that
 * order, as they do in these tests.
 */
#include "settings/mdlOptions.h"

#include "lang/mdlLang.h"
#include "settings/mdlRegistry.h"
#include "tests/support/ConfigHome.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Writes a number the way the store writes a dword: the cast gives negative numbers their two's
// complement form, so -1 becomes ffffffff. The buffer holds 8 digits and the closing NUL.
std::string Hex8(std::int32_t number) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<std::uint32_t>(number));
    return text;
}

// Compares field by field with EXPECT, so one run reports all the fields that differ. A field
// missing from this list would go unnoticed, so a new option needs a line here.
void ExpectOptionsEqual(const OptionSet& actual, const OptionSet& expected) {
    EXPECT_EQ(actual.LocaleID, expected.LocaleID);
    EXPECT_EQ(actual.FileFrom, expected.FileFrom);
    EXPECT_EQ(actual.FileTo, expected.FileTo);
    EXPECT_EQ(actual.Details, expected.Details);
    EXPECT_EQ(actual.MaxListBoxCount, expected.MaxListBoxCount);
    EXPECT_EQ(actual.FlushingWrite, expected.FlushingWrite);
    EXPECT_EQ(actual.EmptyDestination, expected.EmptyDestination);
    EXPECT_EQ(actual.RescueMap, expected.RescueMap);
    EXPECT_EQ(actual.SkipDamaged, expected.SkipDamaged);
    EXPECT_EQ(actual.FilesFirst, expected.FilesFirst);
    EXPECT_EQ(actual.FilesOnly, expected.FilesOnly);
    EXPECT_EQ(actual.GiveUpAfter, expected.GiveUpAfter);
    EXPECT_EQ(actual.OutageLimit, expected.OutageLimit);
}

class mdlOptionsTest : public testing::Test {
protected:
    void WriteStore(const std::string& text) {
        std::filesystem::create_directories(home.Path("tellbrook"));
        WriteBytes(home.StorePath(), {text.begin(), text.end()});
    }

    ConfigHome home;
    // A reference to the shared set, not a copy: what a test assigns here is what SaveOptions
    // stores.
    OptionSet& options = Options();
};

TEST_F(mdlOptionsTest, FirstRunUsesTheDefaultsAndTheEndStoresThemAll) {
    SetDefaultOptions();
    LoadOptions();
    // The list stops at SkipDamaged; the four options after it take the initial values of
    // OptionSet, which the stored text below shows as 0.
    ExpectOptionsEqual(options,
                       {Language().CurrentLocaleID(), "", "", true, 500, false, true, true, true});
    EXPECT_FALSE(std::filesystem::exists(home.StorePath())) << "loading must write nothing";

    SaveOptions();
    // True is stored as ffffffff, that is -1, and false as 0; 500 appears as 000001f4. The names
    // are sorted without regard to case, which puts FilesOnly before FileTo.
    EXPECT_EQ(ReadText(home.StorePath()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n"
              "\"Details\"=dword:ffffffff\n"
              "\"EmptyDestination\"=dword:ffffffff\n"
              "\"FileFrom\"=\"\"\n"
              "\"FilesFirst\"=dword:00000000\n"
              "\"FilesOnly\"=dword:00000000\n"
              "\"FileTo\"=\"\"\n"
              "\"FlushingWrite\"=dword:00000000\n"
              "\"GiveUpAfter\"=dword:00000000\n"
              "\"LocaleID\"=dword:" +
                  Hex8(Language().CurrentLocaleID()) +
                  "\n"
                  "\"MaxListBoxCount\"=dword:000001f4\n"
                  "\"OutageLimit\"=dword:00000000\n"
                  "\"RescueMap\"=dword:ffffffff\n"
                  "\"SkipDamaged\"=dword:ffffffff\n");
}

TEST_F(mdlOptionsTest, OptionsSurviveASaveAndALoadByteForByte) {
    // The paths hold leading and trailing spaces, quotes, backslashes and UTF-8 bytes, which have
    // to survive the quoting in the file; -3 covers a negative number.
    const OptionSet saved{0x0407,
                          " /media/zo\xc3\xab/\"disc\" \\ image.iso",
                          "/home/\xe3\x83\x95\xe3\x82\xa1\\copy \"1\".iso ",
                          false,
                          -3,
                          true,
                          false,
                          false,
                          true,
                          true,
                          true,
                          90,
                          3600};
    options = saved;
    SaveOptions();
    const std::string firstFile = ReadText(home.StorePath());

    // Wipes the set in memory, so the values compared next must have come from the file.
    SetDefaultOptions();
    LoadOptions();
    ExpectOptionsEqual(options, saved);

    SaveOptions();
    EXPECT_EQ(ReadText(home.StorePath()), firstFile);
}

// How often the store was put in place (renamed over) while it was watched.
class StoreReplacements {
public:
    // The folder must exist before the watch is added. IN_MOVED_TO reports a rename into it, not a
    // write in place, and IN_NONBLOCK lets Count end when no event is waiting instead of hanging.
    explicit StoreReplacements(const std::string& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO), 0);
    }
    ~StoreReplacements() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    StoreReplacements(const StoreReplacements&) = delete;
    StoreReplacements& operator=(const StoreReplacements&) = delete;

    // Reading takes the events out of the queue, so a call counts the replacements since the call
    // before.
    int Count() {
        int count = 0;
        // The kernel fills the buffer with event records that are read in place, so it needs the
        // alignment of inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == "registry.reg")
                    ++count;
                // Records vary in size: len counts the name with its padding, so the next record
                // starts after the fixed part plus len bytes.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd;
};

// A crash between two values would leave a mix of the old set and the new one.
TEST_F(mdlOptionsTest, SavingReplacesTheStoreOnceWithTheWholeSet) {
    std::filesystem::create_directories(home.Path("tellbrook"));
    StoreReplacements replacements(home.Path("tellbrook"));
    SetDefaultOptions();
    SaveOptions(); // first run: no store yet
    // One rename for the whole set, not one per value.
    EXPECT_EQ(replacements.Count(), 1);

    options.FileFrom = "/dev/sr1";
    options.Details = false;
    SaveOptions();
    EXPECT_EQ(replacements.Count(), 1);
    SetDefaultOptions();
    LoadOptions();
    EXPECT_EQ(options.FileFrom, "/dev/sr1");
    EXPECT_FALSE(options.Details);
}

// As a user would leave the file after editing it by hand, or a damaged disk after a crash.
TEST_F(mdlOptionsTest, StoredValuesAreTakenAsStored) {
    // Dword digits are hexadecimal and may be fewer than 8: 00000014 is read as 20, and a flag
    // holding 1 or 2 as true. A path of 4095 characters is taken whole, while one of 4096 is not
    // taken and FileTo stays empty.
    WriteStore("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n"
               "\"Details\"=dword:1\n"
               "\"MaxListBoxCount\"=dword:00000014\n"
               "\"FlushingWrite\"=dword:00000002\n"
               "\"EmptyDestination\"=dword:00000000\n"
               "\"RescueMap\"=dword:00000000\n"
               "\"SkipDamaged\"=dword:00000001\n"
               "\"LocaleID\"=dword:ffffffff\n"
               "\"FileFrom\"=\"" +
               std::string(4095, 'a') +
               "\"\n"
               "\"FileTo\"=\"" +
               std::string(4096, 'b') + "\"\n");
    SetDefaultOptions();
    LoadOptions();
    ExpectOptionsEqual(options,
                       {-1, std::string(4095, 'a'), "", true, 20, true, false, false, true});

    // Saving writes true in its usual form, so the 1 and the 2 in the file both become -1; the
    // number 20 is kept.
    SaveOptions();
    EXPECT_EQ(GetRegistryLong(OptionsKey, "Details", 0, false), -1);
    EXPECT_EQ(GetRegistryLong(OptionsKey, "FlushingWrite", 0, false), -1);
    EXPECT_EQ(GetRegistryLong(OptionsKey, "MaxListBoxCount", 0, false), 20);
}

TEST_F(mdlOptionsTest, DamagedStoreKeepsWhatParsesAndIsCleanedBySaving) {
    // Broken lines do not spoil their neighbours: Details has no hex digits and stays true, FileTo
    // lacks its closing quote and stays empty, while 00000020 is read as 32.
    WriteStore(
        "REGEDIT4\n\xff\xfe garbage\n[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n"
        "\"MaxListBoxCount\"=dword:00000020\n"
        "\"FileFrom\"=\"/dev/sr0\"\n"
        "\"Details\"=dword:zz\n"
        "\"FileTo\"=\"/home/cut off");
    SetDefaultOptions();
    LoadOptions();
    ExpectOptionsEqual(
        options, {Language().CurrentLocaleID(), "/dev/sr0", "", true, 32, false, true, true, true});

    // The file is written anew from the set in memory, so the junk line goes and FileTo is stored
    // as an empty string. Loading once more gives the same set as the damaged file did.
    SaveOptions();
    const std::string clean = ReadText(home.StorePath());
    EXPECT_EQ(clean.find("garbage"), std::string::npos);
    EXPECT_NE(clean.find("\"FileTo\"=\"\"\n"), std::string::npos);
    SetDefaultOptions();
    LoadOptions();
    ExpectOptionsEqual(
        options, {Language().CurrentLocaleID(), "/dev/sr0", "", true, 32, false, true, true, true});
}

} // namespace
