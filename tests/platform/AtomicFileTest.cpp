#include "platform/AtomicFile.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const std::string& path, const std::string& text, mode_t mode) {
    WriteBytes(path, {text.begin(), text.end()});
    ::chmod(path.c_str(), mode);
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t Mode(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The file is "settings" in folder "home", or a link there to a file in folder "dotfiles".
TEST(AtomicFileTest, ReplacesTheFileALinkEndsAtAndKeepsItsMode) {
    const struct {
        const char* what;
        std::function<void(const TempDir&)> make; // from an empty home and dotfiles
        const char* finalTarget;                  // below the temporary folder
        mode_t mode;                              // of the final target afterwards
        std::vector<std::string> homeNames;
        std::vector<std::string> dotfileNames;
    } cases[] = {
        {"new file", [](const TempDir&) {}, "home/settings", 0600, {"settings"}, {}},
        {"plain file keeps its mode",
         [](const TempDir& dir) { WriteText(dir.Path("home/settings"), "old", 0644); },
         "home/settings",
         0644,
         {"settings"},
         {}},
        {"relative link to another folder",
         [](const TempDir& dir) {
             WriteText(dir.Path("dotfiles/settings"), "old", 0640);
             std::filesystem::create_symlink("../dotfiles/settings", dir.Path("home/settings"));
         },
         "dotfiles/settings",
         0640,
         {"settings"},
         {"settings"}},
        {"absolute link in a chain of two",
         [](const TempDir& dir) {
             WriteText(dir.Path("dotfiles/settings"), "old", 0604);
             std::filesystem::create_symlink("settings", dir.Path("dotfiles/current"));
             std::filesystem::create_symlink(dir.Path("dotfiles/current"),
                                             dir.Path("home/settings"));
         },
         "dotfiles/settings",
         0604,
         {"settings"},
         {"current", "settings"}},
        {"link to a file not made yet",
         [](const TempDir& dir) {
             std::filesystem::create_symlink("../dotfiles/settings", dir.Path("home/settings"));
         },
         "dotfiles/settings",
         0600,
         {"settings"},
         {"settings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directory(dir.Path("home"));
        std::filesystem::create_directory(dir.Path("dotfiles"));
        c.make(dir);
        const std::string path = dir.Path("home/settings");
        const bool wasLink = std::filesystem::is_symlink(path);

        ASSERT_EQ(ReplaceFileAtomically(path, "new"), ReplaceResult::Replaced);
        EXPECT_EQ(ReadText(dir.Path(c.finalTarget)), "new");
        EXPECT_EQ(Mode(dir.Path(c.finalTarget)), c.mode);
        EXPECT_EQ(std::filesystem::is_symlink(path), wasLink);
        // No temporary file left behind, on either side of the link.
        EXPECT_EQ(Names(dir.Path("home")), c.homeNames);
        EXPECT_EQ(Names(dir.Path("dotfiles")), c.dotfileNames);
    }
}

TEST(AtomicFileTest, LinksThatLeadNowhereAreRefusedAndLeftAlone) {
    const struct {
        const char* what;
        const char* link;
        ReplaceResult result;
    } cases[] = {
        {"loop", "settings", ReplaceResult::CannotCreate},
        {"missing folder", "missing/settings", ReplaceResult::CannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Path("settings");
        std::filesystem::create_symlink(c.link, path);
        EXPECT_EQ(ReplaceFileAtomically(path, "new"), c.result);
        EXPECT_EQ(std::filesystem::read_symlink(path), c.link);
        EXPECT_EQ(Names(dir.Root()), std::vector<std::string>{"settings"});
    }
}

} // namespace
