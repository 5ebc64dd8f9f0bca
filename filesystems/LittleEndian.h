#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A little-endian field of an on-disk record; 0 past the end of what was read.
inline std::uint64_t Field(std::span<const std::byte> bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (offset + at < bytes.size())
            value |= std::uint64_t{std::to_integer<std::uint8_t>(bytes[offset + at])} << (8 * at);
    }
    return value;
}
