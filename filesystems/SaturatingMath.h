#pragma once

#include <cstdint>
#include <limits>

// Sums and products of positions that stop at INT64_MAX instead of wrapping: a position
// read from a damaged disk may be any number, and one past every real byte is still past
// every real byte.

inline std::int64_t SaturatingProduct(std::uint64_t count, std::int64_t size) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t product = 0;
    if (count > static_cast<std::uint64_t>(max) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(count), size, &product)) {
        return max;
    }
    return product;
}

inline std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}
