#include "platform/KeyboardLocale.h"

#include "platform/UserLocale.h"

#include <utility>

namespace {

std::function<std::int32_t()>& Provider() {
    static std::function<std::int32_t()> provider;
    return provider;
}

} // namespace

void SetKeyboardLocaleProvider(std::function<std::int32_t()> provider) {
    Provider() = std::move(provider);
}

std::int32_t KeyboardLocaleId() {
    const std::int32_t localeId = Provider() ? Provider()() : UserDefaultLocaleId();
    // A keyboard layout names its language in 16 bits, read as a signed number.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(localeId & 0xFFFF));
}
