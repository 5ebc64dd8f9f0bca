#pragma once

#include <cstdint>
#include <string>

// How the user writes numbers: the digit-group separator and the decimal mark.
struct NumberSymbols {
    std::string grouping = ",";
    std::string decimal = ".";
};

// The user's locale as a Windows locale id, read from LC_ALL, LC_MESSAGES and LANG in that
// order (the first one set and not empty). "C", "POSIX", an unset locale and a locale that
// has no id give 1033 (English, United States).
std::int32_t UserDefaultLocaleId();

// The Windows locale id of a POSIX or ICU locale name such as "de_DE.UTF-8" (1031) or
// "fr_CA" (3084); a name without a country takes its most likely one ("de" gives 1031).
// "C", "POSIX", an empty name and an unknown one give 1033.
std::int32_t LocaleIdFromName(const std::string& name);

// The number symbols of the user's locale, read from LC_ALL, LC_NUMERIC and LANG in that
// order, as ICU's locale data gives them ("." and "," for de_DE.UTF-8). "C", "POSIX", an
// unset locale and one ICU does not know give "," and ".". Works whether or not the system
// has the locale installed, and without a windowing toolkit.
NumberSymbols UserNumberSymbols();

// The number symbols of one POSIX or ICU locale name, by the same rules.
NumberSymbols NumberSymbolsOf(const std::string& name);
