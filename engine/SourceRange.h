#pragma once

#include <cstdint>

// A range of bytes of the source, as the job and its host speak of it: the 1-based position
// of its first byte and its length.
struct SourceRange {
    std::int64_t position;
    std::int64_t length;

    bool operator==(const SourceRange&) const = default;
};
