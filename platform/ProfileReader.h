#pragma once

#include <cstddef>
#include <string>

// Reads one value of an INI profile file. Section and key names match without regard to
// case; blanks around the value and one pair of enclosing quotes are dropped. The result
// holds at most bufferSize - 1 bytes, cut before a UTF-8 character that would not fit
// whole. A missing or unreadable file, section or key gives defaultValue, cut the same way.
// Memory stays bounded whatever the file holds.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName,
                              std::size_t bufferSize);
