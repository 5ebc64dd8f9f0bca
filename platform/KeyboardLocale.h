#pragma once

#include <cstdint>
#include <functional>

// The windowing layer knows the language of the keyboard input; it hands this layer a
// provider of that language's Windows locale id at start. An empty provider restores the
// fallback.
void SetKeyboardLocaleProvider(std::function<std::int32_t()> provider);

// The language id of the current keyboard layout: the low 16 bits of the provider's locale
// id read as a signed 16-bit number (bit 15 set gives a negative value). Without a
// provider, the user's locale id stands in for it.
std::int32_t KeyboardLocaleId();
