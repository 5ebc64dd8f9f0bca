#pragma once

#include <string>

// Saves a picture of the damaged-files dialog (PNG) as the README shows it: a camera card's
// FAT image of which some photos, a video, a document and a piece of the allocation table
// were not rescued. 0 on success.
int MakeDamagedFilesScreenshot(const std::string& path);
