#pragma once

#include <cstdint>
#include <string>

// The user's locale as a Windows locale id, read from LC_ALL, LC_MESSAGES and LANG in that
// order (the first one set and not empty). "C", "POSIX", an unset locale and a locale that
// has no id give 1033 (English, United States).
std::int32_t UserDefaultLocaleId();

// The Windows locale id of a POSIX or ICU locale name such as "de_DE.UTF-8" (1031) or
// "fr_CA" (3084); a name without a country takes its most likely one ("de" gives 1031).
// "C", "POSIX", an empty name and an unknown one give 1033.
std::int32_t LocaleIdFromName(const std::string& name);
