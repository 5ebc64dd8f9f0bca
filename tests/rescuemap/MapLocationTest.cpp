#include "rescuemap/MapLocation.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(MapLocationTest, AFileDestinationKeepsItsMapBesideIt) {
    EXPECT_EQ(RescueMapPath("/home/ann/disc.iso", false), "/home/ann/disc.iso.map");
    EXPECT_EQ(RescueMapPath("disc.iso", false), "disc.iso.map");
}

TEST(MapLocationTest, ADeviceHasItsMapInTheStateFolderNamedAfterIt) {
    const struct {
        const char* device;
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

} // namespace
