#pragma once

#include <string>

// Writes every text of the built-in table as a language file, "[Language]" and then one
// "id=text" line per id in ascending order, lines ending in CR LF. Replaces fileName; when
// it cannot be created nothing is written. True when the whole file was written; otherwise
// errno tells why. Nothing is thrown.
bool WriteLanguageTemplate(const std::string& fileName);
