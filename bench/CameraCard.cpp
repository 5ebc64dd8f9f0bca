#include "bench/CameraCard.h"

#include "tests/filesystems/RescueMapFixture.h"
#include "tests/filesystems/TestImages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct CardFile {
    std::uint32_t id;
    const char* path; // in the image
    std::int64_t size;
    std::int64_t lostFrom; // bytes of it not rescued; lostLength 0 for none
    std::int64_t lostLength;
};

const CardFile kCard[] = {
    {1, "DCIM/100CANON/IMG_0412.JPG", 412000, 0, 0},
    {2, "DCIM/100CANON/IMG_0413.JPG", 398000, 0, 398000},
    {3, "DCIM/100CANON/IMG_0414.JPG", 405008, 131072, 8192},
    {4, "DCIM/100CANON/IMG_0415.JPG", 388000, 0, 0},
    {5, "Videos/wedding.mp4", 2400000, 1048576, 65536},
    {6, "Documents/thesis.odt", 96000, 40960, 4096},
    {7, "Documents/budget.ods", 24000, 0, 0},
};

bool MakeCard(const std::string& dir, const std::string& image) {
    if (!RunTool({"mkfs.vfat", "-n", "CARD", "-C", image, "16384"}))
        return false;
    for (const char* folder : {"::DCIM", "::DCIM/100CANON", "::Videos", "::Documents"}) {
        if (!RunTool({"mmd", "-i", image, folder}))
            return false;
    }
    for (const CardFile& file : kCard) {
        const std::string local = dir + "/" + std::to_string(file.id);
        WritePatternFile(local, file.id, file.size);
        if (!RunTool({"mcopy", "-i", image, local, std::string("::") + file.path}))
            return false;
    }
    return true;
}

// The image ranges not rescued: parts of the files, and one sector of the first allocation
// table, which the boot sector places after the reserved sectors.
std::vector<ByteRange> LostRanges(const std::string& image) {
    const RecordMap records = ScanRecords(image);
    std::vector<ByteRange> lost;
    for (const CardFile& file : kCard) {
        if (file.lostLength == 0)
            continue;
        const auto pieces = RangesOfFile(records, file.id, file.lostFrom, file.lostLength);
        lost.insert(lost.end(), pieces.begin(), pieces.end());
    }
    std::ifstream boot(image, std::ios::binary);
    unsigned char sector[512] = {};
    boot.read(reinterpret_cast<char*>(sector), sizeof sector);
    const std::int64_t bytesPerSector = sector[11] | sector[12] << 8;
    const std::int64_t reservedSectors = sector[14] | sector[15] << 8;
    lost.push_back({(reservedSectors + 2) * bytesPerSector, bytesPerSector});
    return lost;
}

} // namespace

bool MakeRescuedCard(const std::string& dir, const std::string& image) {
    if (!MakeCard(dir, image)) {
        std::fprintf(stderr, "could not make the card image (dosfstools and mtools)\n");
        return false;
    }
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(image));
    if (!WriteRescueMap(image + ".map", length, LostRanges(image))) {
        std::fprintf(stderr, "could not write the rescue map\n");
        return false;
    }
    return true;
}
