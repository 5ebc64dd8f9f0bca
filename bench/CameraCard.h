#pragma once

#include <string>

// A camera card's FAT image at image, with its rescue map beside it: some photos, a video, a
// document and a sector of the allocation table were not rescued. The pictures of the
// damaged-files dialog and of the files window show it. False, having said why on standard
// error, when it could not be made.
bool MakeRescuedCard(const std::string& dir, const std::string& image);
