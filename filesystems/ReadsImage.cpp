#include "filesystems/ReadsImage.h"

#include <cstddef>
#include <new>
#include <span>

namespace {

// The library's image record comes first, so that the library's pointer to it is also a
// pointer to the whole (a standard-layout struct and its first member share an address).
struct ReadsImage {
    TSK_IMG_INFO info; // about 2 MiB of read cache: kept on the heap
    SourceReads* reads;
};

ssize_t ReadThrough(TSK_IMG_INFO* image, TSK_OFF_T offset, char* buffer, std::size_t length) {
    auto* self = reinterpret_cast<ReadsImage*>(image);
    const std::span<std::byte> bytes(reinterpret_cast<std::byte*>(buffer), length);
    // Bytes the source cannot give are handed over as 0xFF; only a job that stops fails.
    if (!self->reads->Read(offset, bytes))
        return -1;
    return static_cast<ssize_t>(length);
}

void Close(TSK_IMG_INFO* image) {
    delete reinterpret_cast<ReadsImage*>(image);
}

void NoStatistics(TSK_IMG_INFO*, FILE*) {}

} // namespace

void ForgetReads(TSK_IMG_INFO& image) {
    for (std::size_t entry = 0; entry < TSK_IMG_INFO_CACHE_NUM; ++entry) {
        image.cache_len[entry] = 0;
        image.cache_age[entry] = 0;
    }
}

TskImage OpenReadsImage(SourceReads& reads, unsigned int sectorSize) {
    auto* image = new (std::nothrow) ReadsImage{};
    if (image == nullptr)
        return nullptr;
    image->reads = &reads;
    TSK_IMG_INFO* opened =
        tsk_img_open_external(image, reads.Length(), sectorSize, ReadThrough, Close, NoStatistics);
    if (opened == nullptr) {
        delete image;
        tsk_error_reset();
    }
    return TskImage(opened);
}
