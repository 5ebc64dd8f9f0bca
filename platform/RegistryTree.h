#pragma once

#include "platform/Registry.h"

#include <map>
#include <string>
#include <string_view>

// Orders names as the registry compares them: without regard to (ASCII) case.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

bool EqualsNoCase(std::string_view a, std::string_view b);

// A key path below a root: names separated by single backslashes, none of them empty and
// none holding a control character. The empty path (the root itself) is valid too.
bool IsValidKeyPath(std::string_view path);

// A value name holds no control character, so it always fits on one line of the store.
bool IsValidValueName(std::string_view name);

// The keys of one root and their values, in memory. A key exists when it, or a key below
// it, is present, so a hand-written file need not list every parent key.
class RegistryTree {
public:
    using Values = std::map<std::string, RegistryValue, NoCaseLess>;
    using Keys = std::map<std::string, Values, NoCaseLess>;

    bool HasKey(const std::string& path) const;
    void AddKey(const std::string& path);
    const RegistryValue* FindValue(const std::string& path, const std::string& name) const;
    void SetValue(const std::string& path, const std::string& name, RegistryValue value);

    // Sorted, so a parent key comes before the keys below it.
    const Keys& AllKeys() const { return m_keys; }

private:
    Keys m_keys;
};
