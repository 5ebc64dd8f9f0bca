#include "filesystems/UdfProbe.h"

#include <array>
#include <string_view>

namespace {

// The sequence starts 32 KiB in; each descriptor fills one sector, or 2048 bytes where
// sectors are smaller. ISO 9660's own descriptors (CD001) may come first on bridge discs.
constexpr std::int64_t kSequenceStart = 32768;
constexpr int kMaxDescriptors = 64;

bool HasUdfWithStride(TSK_IMG_INFO& image, std::int64_t offset, std::int64_t stride) {
    bool begun = false;
    for (int i = 0; i < kMaxDescriptors; ++i) {
        std::array<char, 6> header{};
        if (tsk_img_read(&image, offset + kSequenceStart + i * stride, header.data(),
                         header.size()) != static_cast<ssize_t>(header.size())) {
            break;
        }
        const std::string_view identifier(header.data() + 1, 5);
        if (identifier == "BEA01") {
            begun = true;
        } else if (identifier == "NSR02" || identifier == "NSR03") {
            if (begun) {
                return true;
            }
        } else if (identifier != "CD001" && identifier != "CDW02" && identifier != "BOOT2") {
            break; // the end of the sequence (TEA01), or no sequence at all
        }
    }
    tsk_error_reset();
    return false;
}

} // namespace

bool HasUdf(TSK_IMG_INFO& image, std::int64_t offset) {
    return HasUdfWithStride(image, offset, 2048) || HasUdfWithStride(image, offset, 4096);
}
