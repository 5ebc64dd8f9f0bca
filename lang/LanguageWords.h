#pragma once

#include <functional>
#include <string>
#include <vector>

class clsLanguage;

// The language's words in the forms the lower layers take them, which name texts by string
// id and never see a language: a lookup with %1% to %3% filled in, and the byte units.
using TextLookup = std::function<std::string(int stringId, const std::string& param1,
                                             const std::string& param2, const std::string& param3)>;

// Looks texts up in language, which must outlive the lookup.
TextLookup TextsOf(const clsLanguage& language);

// The names of B, kB, MB ... in the language, for FormatBytes.
std::vector<std::string> ByteUnitNames(const clsLanguage& language);
