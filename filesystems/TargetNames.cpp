#include "filesystems/TargetNames.h"

#include <algorithm>

namespace {

constexpr std::size_t MostBytes = 255; // what Linux file systems take in one name
// An extension longer than this is no extension worth keeping whole.
constexpr std::size_t LongestExtension = 32;

std::string Folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first bytes of text, at most limit of them, never ending inside a UTF-8 character.
std::string CutAt(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && IsContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

// Where the extension begins (its dot); the end of name when it has none worth keeping.
std::size_t ExtensionStart(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > LongestExtension)
        return name.size();
    return dot;
}

std::string Cleaned(const std::string& imageName) {
    if (imageName.empty())
        return "_";
    if (imageName == "." || imageName == "..")
        return "_" + imageName;
    std::string name = imageName;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 32 || byte == 127)
            c = '_';
    }
    return name;
}

} // namespace

std::string BeforeExtension(const std::string& name, const std::string& text) {
    const std::size_t dot = ExtensionStart(name);
    const std::string extension = name.substr(dot);
    const std::size_t room = MostBytes - std::min(MostBytes, text.size() + extension.size());
    return CutAt(name.substr(0, dot), room) + text + extension;
}

std::string TargetNames::Give(const std::string& imageName, bool& changed) {
    std::string name = Cleaned(imageName);
    if (name.size() > MostBytes)
        name = BeforeExtension(name, "");
    const std::string base = name;
    for (int number = 2; Taken(name); ++number)
        name = BeforeExtension(base, " (" + std::to_string(number) + ")");
    changed = name != imageName;
    Take(name);
    return name;
}

void TargetNames::Take(const std::string& name) {
    m_taken.insert(Folded(name));
}

bool TargetNames::Taken(const std::string& name) const {
    return m_taken.contains(Folded(name));
}
