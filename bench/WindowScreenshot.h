#pragma once

#include <string>

// Saves a picture of the progress window in the middle of a job on a damaged file (PNG),
// as the README shows it. 0 on success.
int MakeWindowScreenshot(const std::string& path);
