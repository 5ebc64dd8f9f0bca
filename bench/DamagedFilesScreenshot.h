#pragma once

#include <string>

// Saves a picture of the damaged-files dialog (PNG) as the user's guide shows it: a camera
// card's FAT image of which some photos, a video, a document and a piece of the allocation
// table were not rescued. 0 on success.
int MakeDamagedFilesScreenshot(const std::string& path);

// Saves a picture of the files window (PNG) on the same card image, its tree unfolded. 0 on
// success.
int MakeFilesScreenshot(const std::string& path);
