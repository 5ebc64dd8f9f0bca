#pragma once

#include <chrono>
#include <optional>
#include <string>

// Where the rescue map of a job's destination lives. Beside a file destination, as
// "DESTINATION.map". A device has no folder of its own to hold it, so its map lives in the
// user's state folder ($XDG_STATE_HOME/tellbrook/, else ~/.local/state/tellbrook/), named after
// the device's path as systemd escapes paths ("/dev/sdb" gives "dev-sdb.map"), which keeps
// the maps of two different paths apart. Empty when the user has no state folder.
std::string RescueMapPath(const std::string& destination, bool destinationIsDevice);

// Where the map of a destination goes when its usual place cannot take it (a folder that may
// not be written, or one removed while the job ran): the state folder, named as a device's
// map is. Empty when the user has no state folder.
std::string StateFolderMapPath(const std::string& destination);

// When the map file at path was last saved; nothing when no regular file is there.
std::optional<std::chrono::system_clock::time_point> MapSavedAt(const std::string& path);

// Of a map's usual place and its fallback, the one that holds the record: a job that had to
// keep its map in the fallback left it newer there than the one in the usual place. usual
// when neither holds a map.
std::string NewerMapPath(const std::string& usual, const std::string& fallback);

// Where the map of a destination is read from, by whatever reads it after the job: beside a
// file destination, or in the state folder where a job had to keep it there; in the state
// folder for a device.
std::string MapPathToRead(const std::string& destination, bool destinationIsDevice);
