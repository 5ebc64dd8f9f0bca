#pragma once

#include <string>

// The user's own folders as the XDG base directory rules place them. Each is empty when no
// home folder can be found.
std::string UserConfigFolder(); // $XDG_CONFIG_HOME, else ~/.config
std::string UserStateFolder();  // $XDG_STATE_HOME, else ~/.local/state

// Creates folder and any missing folder above it, private to the user (mode 0700); true when
// it is a folder afterwards.
bool MakePrivateFolders(const std::string& folder);
