// Takes the input as a whole image, with a lost range chosen by its last bytes, and does what
// the files window, the listing, copying out and the damaged-files report do with it. No
// input may crash, hang, allocate without bound or read a file larger than the image.
#include "tests/filesystems/ReadEverything.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("image", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::vector<ByteRange> lost;
        if (size >= 4) {
            std::uint32_t place = 0;
            std::memcpy(&place, data + size - 4, 4);
            lost.push_back({static_cast<std::int64_t>(place % size), 512});
        }
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (ReadEverything(path, lost) > static_cast<std::int64_t>(size))
            std::abort();
    }
    ::close(fd);
    return 0;
}
