#include "platform/UserLocale.h"

#include <array>
#include <cstdlib>
#include <unicode/uloc.h>

namespace {

constexpr std::int32_t kEnglishUnitedStates = 1033;

std::int32_t IdOf(const char* icuName) {
    return static_cast<std::int32_t>(uloc_getLCID(icuName));
}

// "de_DE.UTF-8@euro" in ICU's own form; empty when ICU cannot read it.
std::string Canonical(const std::string& name) {
    std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(name.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()), &status);
    return U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING ? buffer.data() : "";
}

// "de" alone names no region, so its id would be the bare language's; the user of such a
// locale expects the language as spoken in its most likely country ("de_DE").
std::int32_t IdWithLikelyCountry(const std::string& canonical) {
    std::array<char, ULOC_FULLNAME_CAPACITY> full{};
    std::array<char, ULOC_LANG_CAPACITY> language{};
    std::array<char, ULOC_COUNTRY_CAPACITY> country{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(canonical.c_str(), full.data(), static_cast<int32_t>(full.size()),
                          &status);
    uloc_getLanguage(full.data(), language.data(), static_cast<int32_t>(language.size()), &status);
    uloc_getCountry(full.data(), country.data(), static_cast<int32_t>(country.size()), &status);
    if (U_FAILURE(status) || country[0] == '\0') {
        return 0;
    }
    return IdOf((std::string(language.data()) + "_" + country.data()).c_str());
}

} // namespace

std::int32_t LocaleIdFromName(const std::string& name) {
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) {
        return kEnglishUnitedStates;
    }
    const std::string canonical = Canonical(name);
    if (canonical.empty()) {
        return kEnglishUnitedStates;
    }
    std::array<char, ULOC_COUNTRY_CAPACITY> country{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getCountry(canonical.c_str(), country.data(), static_cast<int32_t>(country.size()),
                    &status);
    if (U_SUCCESS(status) && country[0] == '\0') {
        if (const std::int32_t id = IdWithLikelyCountry(canonical)) {
            return id;
        }
    }
    const std::int32_t id = IdOf(canonical.c_str());
    return id != 0 ? id : kEnglishUnitedStates;
}

std::int32_t UserDefaultLocaleId() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LocaleIdFromName(value);
        }
    }
    return kEnglishUnitedStates;
}
