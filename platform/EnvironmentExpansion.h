#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Replaces each %NAME% that names a variable of the process environment (names compared
// without regard to case) by its value; references to undefined variables stay as they
// are. Returns the size the result needs in bytes, terminating zero included. The result
// and its zero are written to buffer only when they fit; call once with an empty buffer to
// learn the size, then again with a buffer of that size.
std::int64_t ExpandEnvironment(std::string_view source, std::span<char> buffer);
