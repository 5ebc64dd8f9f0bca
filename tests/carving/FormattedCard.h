#pragma once

#include "rescuemap/ByteRange.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// A camera card formatted by mistake: a FAT image that held pictures, formatted again with
// an empty file system, so that only their content is left.
struct FormattedCard {
    std::string path;
    std::vector<std::string> pictures; // the pictures it held, as files in the test folder
    std::vector<std::int64_t> offsets; // where each lies in the image
    std::string skipReason;            // why it could not be made (a missing tool)
};

// A 16 MiB card with count pictures (BMP files of different sizes, each of its own pixels).
FormattedCard MakeFormattedCard(const TempDir& dir, int count);

// Writes the card's rescue map beside it: every byte rescued but one sector, at offset
// into picture.
bool LoseSectorOfPicture(const FormattedCard& card, std::size_t picture, std::int64_t offset);

// Whether PhotoRec is installed, or why a test of it is skipped.
std::string PhotoRecMissing();
