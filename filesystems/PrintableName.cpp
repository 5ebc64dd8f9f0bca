/*
 * Escapes control characters in a name so that it prints on one line, doubling backslashes to keep
 * escapes distinct from literal text.
 */
#include "filesystems/PrintableName.h"

#include <cstdio>

std::string PrintableName(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8, are not taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}
