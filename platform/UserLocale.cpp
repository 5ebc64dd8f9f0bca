#include "platform/UserLocale.h"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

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

// The locale a program gets when the user chose none.
bool IsPosixDefault(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The first of the variables that is set and not empty; empty when none is.
std::string FirstSetVariable(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// One symbol of a number format in UTF-8; empty when ICU cannot give it.
std::string Symbol(const UNumberFormat* format, UNumberFormatSymbol which) {
    std::array<UChar, 16> utf16{};
    std::array<char, 64> utf8{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        unum_getSymbol(format, which, utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    int32_t written = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, utf16.data(), length,
                &status);
    return U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING ? utf8.data() : "";
}

} // namespace

std::int32_t LocaleIdFromName(const std::string& name) {
    if (IsPosixDefault(name)) {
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
    return LocaleIdFromName(FirstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

NumberSymbols NumberSymbolsOf(const std::string& name) {
    const NumberSymbols english;
    const std::string canonical = IsPosixDefault(name) ? "" : Canonical(name);
    if (canonical.empty()) {
        return english;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_DECIMAL, nullptr, 0, canonical.c_str(), nullptr, &status), &unum_close);
    if (U_FAILURE(status) || !format) {
        return english;
    }
    NumberSymbols symbols{Symbol(format.get(), UNUM_GROUPING_SEPARATOR_SYMBOL),
                          Symbol(format.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL)};
    return symbols.decimal.empty() ? english : symbols;
}

NumberSymbols UserNumberSymbols() {
    return NumberSymbolsOf(FirstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"}));
}
