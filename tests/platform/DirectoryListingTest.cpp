#include "platform/DirectoryListing.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The order the directory itself gives, read independently.
std::vector<std::string> DirectoryOrder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

TEST(DirectoryListing, ListsMatchingRegularFilesInDirectoryOrder) {
    TempDir dir;
    for (const char* name : {"Tellbro_de.lng", "Tellbro_FR.LNG", "Tellbro_it.lng.bak", "Other.lng",
                             ".Tellbro_hidden.lng", "Tellbro_.lng"}) {
        WriteBytes(dir.Path(name), {'x'});
    }
    for (int i = 0; i < 20; ++i) {
        WriteBytes(dir.Path("Tellbro_" + std::to_string(i) + ".lng"), {'x'});
    }
    std::filesystem::create_directory(dir.Path("Tellbro_dir.lng"));
    std::filesystem::create_symlink(dir.Path("Tellbro_de.lng"), dir.Path("Tellbro_link.lng"));
    std::filesystem::create_symlink(dir.Path("Tellbro_dir.lng"), dir.Path("Tellbro_dlink.lng"));
    std::filesystem::create_symlink(dir.Path("nowhere"), dir.Path("Tellbro_dangling.lng"));

    const std::vector<std::string> listed = ListMatchingFiles(dir.Root().string(), "Tellbro_*.lng");

    std::vector<std::string> expected;
    for (const std::string& name : DirectoryOrder(dir.Root().string())) {
        const bool excluded = name == "Tellbro_it.lng.bak" || name == "Other.lng" ||
                              name.starts_with('.') || name == "Tellbro_dir.lng" ||
                              name == "Tellbro_dlink.lng" || name == "Tellbro_dangling.lng";
        if (!excluded) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 24U);
}

TEST(DirectoryListing, MissingDirectoryListsNothing) {
    TempDir dir;
    EXPECT_TRUE(ListMatchingFiles(dir.Path("missing"), "*").empty());
    WriteBytes(dir.Path("file"), {'x'});
    EXPECT_TRUE(ListMatchingFiles(dir.Path("file"), "*").empty());
}

} // namespace
