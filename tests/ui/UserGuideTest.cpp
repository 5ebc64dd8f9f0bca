#include "ui/UserGuide.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The guide is found beside the program as the build writes it, else in the documentation
// folder of the tree the program is installed in, wherever that tree lies.
TEST(UserGuideTest, IsFoundBesideTheProgramOrInTheInstalledTree) {
    const struct {
        const char* name;
        std::string program;            // its folder; all paths under a temporary root
        std::vector<std::string> files; // made with a line of HTML
        std::vector<std::string> folders;
        std::string found; // empty: nothing found
    } cases[] = {
        {"BuildTree", "app", {"app/guide/index.html"}, {}, "app/guide/index.html"},
        {"Installed",
         "usr/lib/tellbrook",
         {"usr/share/doc/tellbrook/guide/index.html"},
         {"usr/lib/tellbrook"},
         "usr/share/doc/tellbrook/guide/index.html"},
        {"BesideComesFirst",
         "usr/lib/tellbrook",
         {"usr/lib/tellbrook/guide/index.html", "usr/share/doc/tellbrook/guide/index.html"},
         {},
         "usr/lib/tellbrook/guide/index.html"},
        {"DocumentationLeftOut",
         "usr/lib/tellbrook",
         {},
         {"usr/lib/tellbrook", "usr/share/doc/tellbrook"},
         ""},
        {"AFolderOfThatName", "usr/lib/tellbrook", {}, {"usr/lib/tellbrook/guide/index.html"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const std::string& folder : c.folders)
            std::filesystem::create_directories(root.Path(folder));
        for (const std::string& file : c.files) {
            std::filesystem::create_directories(
                std::filesystem::path(root.Path(file)).parent_path());
            WriteBytes(root.Path(file), {'<', 'p', '>'});
        }

        EXPECT_EQ(UserGuidePath(root.Path(c.program)), c.found.empty() ? "" : root.Path(c.found));
    }
    EXPECT_EQ(UserGuidePath(""), "");
}

} // namespace
