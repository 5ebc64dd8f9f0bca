#include "platform/RegistryTree.h"

#include <algorithm>

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

bool IsValidKeyPath(std::string_view path) {
    if (path.empty())
        return true;
    if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
        return false;
    return std::none_of(path.begin(), path.end(), IsControl);
}

bool IsValidValueName(std::string_view name) {
    return std::none_of(name.begin(), name.end(), IsControl);
}

bool RegistryTree::HasKey(const std::string& path) const {
    if (path.empty() || m_keys.contains(path))
        return true;
    const std::string below = path + '\\';
    const auto next = m_keys.lower_bound(below);
    return next != m_keys.end() &&
           EqualsNoCase(std::string_view(next->first).substr(0, below.size()), below);
}

void RegistryTree::AddKey(const std::string& path) {
    m_keys.try_emplace(path);
}

const RegistryValue* RegistryTree::FindValue(const std::string& path,
                                             const std::string& name) const {
    const auto key = m_keys.find(path);
    if (key == m_keys.end())
        return nullptr;
    const auto value = key->second.find(name);
    return value == key->second.end() ? nullptr : &value->second;
}

void RegistryTree::SetValue(const std::string& path, const std::string& name, RegistryValue value) {
    m_keys[path].insert_or_assign(name, std::move(value));
}
