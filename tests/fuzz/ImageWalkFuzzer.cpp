// Takes the input as a whole image, with a lost range chosen by its last bytes, and does what
// the files window, the listing, copying out and the damaged-files report do with it: every
// volume and file system the library finds is walked, every file read. No input may crash,
// hang, or make a read or a write larger than the image.
#include "filesystems/FindDamagedFiles.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void ListAll(ImageFiles& files, std::size_t volume, std::uint64_t folder, int depth,
             FolderVisits& visits, std::int64_t imageSize) {
    if (visits.Enter(volume, folder, depth) != FolderVisits::Visit::Now)
        return;
    const auto entries = files.List(volume, folder);
    if (!entries)
        return;
    for (const ImageEntry& entry : *entries) {
        if (entry.type == ImageEntryType::Folder) {
            ListAll(files, volume, entry.address, depth + 1, visits, imageSize);
        } else if (entry.type == ImageEntryType::File) {
            std::int64_t read = 0;
            std::vector<ByteRange> lost;
            files.ReadContent(
                volume, entry.address,
                [&](std::span<const std::byte> piece) {
                    read += static_cast<std::int64_t>(piece.size());
                    // No file of the image is larger than the image.
                    if (read > imageSize)
                        std::abort();
                    return true;
                },
                lost);
        } else if (entry.type == ImageEntryType::Link) {
            files.LinkTarget(volume, entry.address);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("image", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::vector<ByteRange> lost;
    if (size >= 4) {
        std::uint32_t place = 0;
        std::memcpy(&place, data + size - 4, 4);
        lost.push_back({static_cast<std::int64_t>(place % size), 512});
    }
    if (auto files = ImageFiles::Open(path, lost)) {
        FolderVisits visits;
        for (std::size_t volume = 0; volume < files->Volumes().size(); ++volume)
            if (files->Volumes()[volume].state == VolumeState::Read)
                ListAll(*files, volume, files->RootOf(volume), 0, visits,
                        static_cast<std::int64_t>(size));
    }
    FindDamagedFiles(path, lost);
    ::close(fd);
    return 0;
}
