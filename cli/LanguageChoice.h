#pragma once

#include <cstdint>
#include <string>

class clsLanguage;

// The locale id of the catalog's language that choice names: its locale id ("1031"), its
// name ("Deutsch") or its short name ("De"), names compared without case. 0 when none does.
std::int32_t FindLanguage(const clsLanguage& language, const std::string& choice);

// The catalog for a message: "1033 English, 1031 Deutsch".
std::string AvailableLanguages(const clsLanguage& language);
