/*
 * Checks where a rescue map is kept and which copy is read. RescueMapPath puts the map of a file
 * beside it and that of a device in a state folder taken from the environment, under a name built
 * from the device path. MapPathToRead looks at both places for a file and picks by existence, then
 * by modification time.
 */
#include "rescuemap/MapLocation.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// The suffix is added to the whole name rather than replacing .iso, and a relative path stays
// relative.
TEST(MapLocationTest, AFileDestinationKeepsItsMapBesideIt) {
    EXPECT_EQ(RescueMapPath("/home/ann/disc.iso", false), "/home/ann/disc.iso.map");
    EXPECT_EQ(RescueMapPath("disc.iso", false), "disc.iso.map");
}

TEST(MapLocationTest, ADeviceHasItsMapInTheStateFolderNamedAfterIt) {
    // The path is tidied first, so /dev/./mapper/../sr0 counts as /dev/sr0. Then / turns into -,
    // and a - of the path itself is written \x2d, which keeps vg-root and vg/root apart; a space
    // becomes \x20 and a leading dot \x2e.
    const struct {
        const char* device;
        // nullopt stands for a variable that is not set. An unset or relative XDG_STATE_HOME falls
        // back to .local/state under HOME.
        std::optional<std::string> stateHome;
        std::optional<std::string> home;
        const char* map;
    } cases[] = {
        {"/dev/sdb", "/var/state", "/home/ann", "/var/state/tellbrook/dev-sdb.map"},
        {"/dev/sdb", std::nullopt, "/home/ann", "/home/ann/.local/state/tellbrook/dev-sdb.map"},
        {"/dev/sdb", "relative/state", "/home/ann", "/home/ann/.local/state/tellbrook/dev-sdb.map"},
        {"/dev//sr0/", "/s", "/h", "/s/tellbrook/dev-sr0.map"},
        {"/dev/./mapper/../sr0", "/s", "/h", "/s/tellbrook/dev-sr0.map"},
        // Paths that would share a name if only '/' were replaced stay apart.
        {"/dev/mapper/vg-root", "/s", "/h", "/s/tellbrook/dev-mapper-vg\\x2droot.map"},
        {"/dev/mapper/vg/root", "/s", "/h", "/s/tellbrook/dev-mapper-vg-root.map"},
        {"/dev/disk/by-id/usb-A B:0", "/s", "/h",
         "/s/tellbrook/dev-disk-by\\x2did-usb\\x2dA\\x20B:0.map"},
        {"/.hidden", "/s", "/h", "/s/tellbrook/\\x2ehidden.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ScopedEnvironment environment;
        environment.Set("XDG_STATE_HOME", c.stateHome);
        environment.Set("HOME", c.home);
        EXPECT_EQ(RescueMapPath(c.device, true), c.map);
    }
}

// A job whose destination's folder could not hold the map kept it in the state folder: what
// reads the map afterwards finds it there, and where both places hold one, the newer.
TEST(MapLocationTest, TheMapToReadIsTheNewerOfTheTwoPlaces) {
    TempDir dir;
    ScopedEnvironment environment;
    environment.Set("XDG_STATE_HOME", dir.Path("state"));
    const std::string image = dir.Path("disc.iso");
    const std::string beside = image + ".map";
    const std::string inState = StateFolderMapPath(image);
    std::filesystem::create_directories(std::filesystem::path(inState).parent_path());
    EXPECT_EQ(MapPathToRead(image, false), beside) << "neither: the usual place";
    WriteBytes(inState, {'s'});
    EXPECT_EQ(MapPathToRead(image, false), inState);
    WriteBytes(beside, {'b'});
    // utimensat takes the access time first and the modification time second. Setting them by hand
    // makes the order certain, since files written in quick succession can carry equal times.
    const timespec older[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, inState.c_str(), older, 0), 0);
    EXPECT_EQ(MapPathToRead(image, false), beside);
    ASSERT_EQ(::utimensat(AT_FDCWD, beside.c_str(), older, 0), 0);
    const timespec newer[2] = {{2000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, inState.c_str(), newer, 0), 0);
    EXPECT_EQ(MapPathToRead(image, false), inState);
    // A device has one place for its map, so reading uses the same path as writing.
    EXPECT_EQ(MapPathToRead("/dev/sdb", true), RescueMapPath("/dev/sdb", true));
}

} // namespace
