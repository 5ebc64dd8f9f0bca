#pragma once

#include <string>

// Saves a picture of the main window (PNG) as the README and the user's guide show it, its
// paths filled in for a USB stick's rescue. 0 on success.
int MakeMainWindowScreenshot(const std::string& path);

// Saves a picture of the drive chooser (PNG) listing two disk images attached as loop
// devices, one with a labelled FAT partition and one with two ext4 partitions. Brings the
// system's disk service up for it, so it needs root. 0 on success.
int MakeDriveChooserScreenshot(const std::string& path);

// Saves a picture of the program's own password dialog (PNG) asking to open /dev/sdb, a
// password typed. 0 on success.
int MakePasswordDialogScreenshot(const std::string& path);
