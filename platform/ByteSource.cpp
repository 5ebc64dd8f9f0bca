#include "platform/ByteSource.h"

#include <algorithm>

bool MemoryByteSource::ReadAt(std::int64_t offset, std::span<std::byte> out) const {
    const auto length = static_cast<std::int64_t>(out.size());
    if (offset < 0 || length > Size() || offset > Size() - length) {
        return false;
    }
    std::ranges::copy(m_bytes.subspan(static_cast<std::size_t>(offset), out.size()), out.begin());
    return true;
}
