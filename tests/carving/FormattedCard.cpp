/*
 * Builds the test image of a card that was formatted by mistake, using mkfs.vfat and mcopy.
 * Generated bitmaps are copied onto a fresh FAT image, which is then formatted again, and the
 * start of each picture is searched for in the raw bytes. Pictures and offsets are filled in the
 * same order, so one index serves both. Any step that fails sets skipReason and returns early with
 * the rest incomplete, so callers check it before using the card.
 */
#include "tests/carving/FormattedCard.h"

#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

// Writes the lowest byte first: 2835, which is 0x0B13, in four bytes becomes 13 0B 00 00. The size
// may be at most 4, and the caller makes sure that the field lies within bytes.
void PutLittle(std::vector<char>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An uncompressed 24-bit BMP of width × height pixels, drawn from seed.
std::vector<char> Bitmap(int width, int height, unsigned seed) {
    // BMP rows are padded to a multiple of four bytes: 101 pixels take 303 bytes and are stored as
    // 304.
    const auto rowBytes = static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
    const std::size_t pixels = rowBytes * static_cast<std::size_t>(height);
    // The 54 bytes are the 14-byte file header and the 40-byte info header. The vector starts
    // zeroed, so fields not set below stay 0, among them the compression field, where 0 means
    // uncompressed.
    std::vector<char> bytes(54 + pixels);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittle(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    PutLittle(bytes, 10, 54, 4);
    PutLittle(bytes, 14, 40, 4);
    PutLittle(bytes, 18, static_cast<std::uint32_t>(width), 4);
    PutLittle(bytes, 22, static_cast<std::uint32_t>(height), 4);
    PutLittle(bytes, 26, 1, 2);
    PutLittle(bytes, 28, 24, 2);
    PutLittle(bytes, 34, static_cast<std::uint32_t>(pixels), 4);
    PutLittle(bytes, 38, 2835, 4);
    PutLittle(bytes, 42, 2835, 4);
    // A fixed seed gives the same pixels on every run, and a different seed for each picture keeps
    // their contents apart.
    std::mt19937 random(seed);
    std::generate(bytes.begin() + 54, bytes.end(), [&] { return static_cast<char>(random()); });
    return bytes;
}

} // namespace

std::string PhotoRecMissing() {
    const std::string tool = MissingTool({"photorec"});
    // Empty means the tool is there; otherwise the text can be shown as the skip reason as it is.
    return tool.empty() ? "" : "photorec is missing (Debian package testdisk)";
}

FormattedCard MakeFormattedCard(const TempDir& dir, int count) {
    FormattedCard card;
    if (const auto tool = MissingTool({"mkfs.vfat", "mcopy"}); !tool.empty()) {
        card.skipReason = tool + " is missing (Debian packages dosfstools, mtools)";
        return card;
    }
    card.path = dir.Path("card.img");
    // The size is in blocks of 1 KiB, so 16384 makes 16 MiB. The option -C creates the image file,
    // so the second call, on the existing image, goes without it.
    if (!RunTool({"mkfs.vfat", "-C", card.path, "16384"})) {
        card.skipReason = "mkfs.vfat failed";
        return card;
    }
    for (int index = 0; index < count; ++index) {
        const std::string picture = dir.Path("picture" + std::to_string(index) + ".bmp");
        WriteBytes(picture,
                   Bitmap(100 + 20 * index, 60 + 10 * index, 7u + static_cast<unsigned>(index)));
        if (!RunTool(
                {"mcopy", "-i", card.path, picture, "::IMG_" + std::to_string(index) + ".BMP"})) {
            card.skipReason = "mcopy failed";
            return card;
        }
        card.pictures.push_back(picture);
    }
    // Formatted again: a new, empty table of files over the old content.
    if (!RunTool({"mkfs.vfat", card.path})) {
        card.skipReason = "mkfs.vfat failed";
        return card;
    }
    const std::vector<char> image = ReadBytes(card.path);
    for (const std::string& picture : card.pictures) {
        const std::vector<char> bytes = ReadBytes(picture);
        // The first 512 bytes, the header and 458 random pixel bytes, are enough to tell the
        // pictures apart. Only the start is looked for, so an offset does not prove that the rest
        // follows unbroken.
        const auto at = std::search(image.begin(), image.end(), bytes.begin(), bytes.begin() + 512);
        card.offsets.push_back(at == image.end() ? -1 : at - image.begin());
    }
    return card;
}

bool LoseSectorOfPicture(const FormattedCard& card, std::size_t picture, std::int64_t offset) {
    // A picture not found in the image gives false and no map is written; an index past the last
    // picture throws from at().
    return card.offsets.at(picture) >= 0 &&
           WriteRescueMap(card.path + ".map",
                          static_cast<std::int64_t>(std::filesystem::file_size(card.path)),
                          {{card.offsets[picture] + offset, 512}});
}
