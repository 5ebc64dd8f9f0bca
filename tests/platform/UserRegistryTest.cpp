#include "platform/RegExport.h"
#include "platform/Registry.h"
#include "tests/support/ConfigHome.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, {text.begin(), text.end()});
}

const std::byte FiveHundred[] = {std::byte{0xf4}, std::byte{0x01}, std::byte{0}, std::byte{0}};

class UserRegistryTest : public testing::Test {
protected:
    RegistryStatus Store(std::uint32_t root, const std::string& path, const std::string& name) {
        std::unique_ptr<RegistryKey> key;
        const RegistryStatus created = registry.CreateKey(root, path, key);
        if (created != RegistryStatus::Success)
            return created;
        return key->SetValue(name, RegistryType::DWord, FiveHundred);
    }

    RegistryStatus Query(std::uint32_t root, const std::string& path, const std::string& name,
                         std::vector<std::byte>& data) {
        std::unique_ptr<RegistryKey> key;
        const RegistryStatus opened = registry.OpenKey(root, path, RegistryAccess::Read, key);
        return opened != RegistryStatus::Success ? opened : key->QueryValue(name, 4096, data);
    }

    ConfigHome home;
    Registry& registry = LocalRegistry();
};

TEST_F(UserRegistryTest, StoreLivesInTheUsersConfigFolder) {
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    const struct {
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/tmp/cfg", "/tmp/cfg/tellbrook/registry.reg"},
        {"relative/cfg", "/home/someone/.config/tellbrook/registry.reg"},
        {"", "/home/someone/.config/tellbrook/registry.reg"},
        {nullptr, "/home/someone/.config/tellbrook/registry.reg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(UserRegistryPath(), c.expected);
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(UserRegistryTest, WritesMakeAPrivateReadableFileAndLeaveNoTemporaryBehind) {
    ASSERT_EQ(Store(RegistryRoot::CurrentUser, "Software\\Orvin\\Tellbro\\Options", "Count"),
              RegistryStatus::Success);
    EXPECT_EQ(ReadText(home.StorePath()), "REGEDIT4\n\n"
                                          "[HKEY_CURRENT_USER\\Software\\Orvin\\Tellbro\\Options]\n"
                                          "\"Count\"=dword:000001f4\n");
    struct stat status {};
    ASSERT_EQ(::stat(home.StorePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home.Path("tellbrook").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path("tellbrook")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// Users who keep their settings with their dotfiles link the store to them.
TEST_F(UserRegistryTest, LinkedStoreStaysALinkAndItsTargetKeepsItsMode) {
    std::filesystem::create_directories(home.Path("tellbrook"));
    std::filesystem::create_directories(home.Path("dotfiles"));
    const std::string target = home.Path("dotfiles/tellbrook.reg");
    WriteText(target, "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"old\"=\"kept\"\n");
    ::chmod(target.c_str(), 0644);
    std::filesystem::create_symlink("../dotfiles/tellbrook.reg", home.StorePath());

    ASSERT_EQ(Store(RegistryRoot::CurrentUser, "A", "new"), RegistryStatus::Success);
    EXPECT_TRUE(std::filesystem::is_symlink(home.StorePath()));
    EXPECT_EQ(ReadText(target),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"new\"=dword:000001f4\n\"old\"=\"kept\"\n");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(UserRegistryTest, OtherRootsHoldNothingAndRefuseWrites) {
    const struct {
        const char* what;
        std::uint32_t root;
        RegistryStatus read;
        RegistryStatus write;
    } cases[] = {
        {"machine", RegistryRoot::LocalMachine, RegistryStatus::FileNotFound,
         RegistryStatus::AccessDenied},
        {"classes", RegistryRoot::ClassesRoot, RegistryStatus::FileNotFound,
         RegistryStatus::AccessDenied},
        {"users", RegistryRoot::Users, RegistryStatus::FileNotFound, RegistryStatus::AccessDenied},
        {"no root", RegistryRoot::None, RegistryStatus::InvalidHandle,
         RegistryStatus::InvalidHandle},
        {"unknown root", 0x80000007, RegistryStatus::InvalidHandle, RegistryStatus::InvalidHandle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> data;
        std::unique_ptr<RegistryKey> key;
        EXPECT_EQ(Query(c.root, "", "x", data), c.read);
        EXPECT_EQ(registry.OpenKey(c.root, "Software", RegistryAccess::Write, key), c.write);
        EXPECT_EQ(Store(c.root, "Software", "x"), c.write);
    }
    EXPECT_FALSE(std::filesystem::exists(home.Path("tellbrook")));
}

TEST_F(UserRegistryTest, KeyPathsThatCannotBeStoredAreRefused) {
    for (const char* path : {"\\Software", "Software\\", "Soft\\\\ware", "Soft\nware"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Store(RegistryRoot::CurrentUser, path, "x"), RegistryStatus::InvalidParameter);
    }
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(registry.CreateKey(RegistryRoot::CurrentUser, "Software", key),
              RegistryStatus::Success);
    EXPECT_EQ(key->SetValue("line\nbreak", RegistryType::DWord, FiveHundred),
              RegistryStatus::InvalidParameter);
    const std::vector<std::byte> huge(MaxRegExportLine, std::byte{1});
    EXPECT_EQ(key->SetValue("huge", RegistryType::Binary, huge), RegistryStatus::InvalidParameter);
    EXPECT_EQ(ReadText(home.StorePath()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n");
}

// Whatever sits where the store should be and cannot be read is left alone: replacing it
// would throw away what the user had in it.
TEST_F(UserRegistryTest, UnreadableStoreIsNeverReplaced) {
    const struct {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"folder",
         [](const std::string& path) {
             std::filesystem::create_directory(path);
         }},
        {"pipe",
         [](const std::string& path) {
             ::mkfifo(path.c_str(), 0600);
         }},
    };
    std::filesystem::create_directory(home.Path("tellbrook"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(home.StorePath());
        std::vector<std::byte> data;
        EXPECT_EQ(Query(RegistryRoot::CurrentUser, "A", "x", data), RegistryStatus::FileNotFound);
        EXPECT_EQ(Store(RegistryRoot::CurrentUser, "A", "x"), RegistryStatus::AccessDenied);
        EXPECT_EQ(Store(RegistryRoot::CurrentUser, "", "x"), RegistryStatus::AccessDenied);
        EXPECT_FALSE(std::filesystem::is_regular_file(home.StorePath()));
        std::filesystem::remove(home.StorePath());
    }
}

TEST_F(UserRegistryTest, NextWriteCleansADamagedFileAndKeepsWhatParsed) {
    std::filesystem::create_directory(home.Path("tellbrook"));
    WriteText(home.StorePath(), "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"old\"=\"kept\"\n\x01garbage\n"
                                "[HKEY_CURRENT_USER\\B\n\"lost\"=dword:1\n\"cut\"=hex:0");
    std::vector<std::byte> data;
    EXPECT_EQ(Query(RegistryRoot::CurrentUser, "A", "old", data), RegistryStatus::Success);
    EXPECT_EQ(Query(RegistryRoot::CurrentUser, "B", "lost", data), RegistryStatus::FileNotFound);

    ASSERT_EQ(Store(RegistryRoot::CurrentUser, "A", "new"), RegistryStatus::Success);
    EXPECT_EQ(ReadText(home.StorePath()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"new\"=dword:000001f4\n\"old\"=\"kept\"\n");
}

} // namespace
