#pragma once

#include <string>

// Saves a picture of the progress window with its details in the middle of a job on a
// damaged file (PNG), while a read waits on a weak spot, as the user's guide shows it. 0 on
// success.
int MakeWindowScreenshot(const std::string& path);
