#pragma once

#include <cstdint>

// A span of bytes of an image: offset and length, both in bytes, 64-bit so that
// images of any size work. A range with a length of 0 or less is empty.
struct ImageRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;

    friend bool operator==(const ImageRange&, const ImageRange&) = default;
};
