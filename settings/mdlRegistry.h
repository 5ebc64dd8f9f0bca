#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads and writes one named value of the registry, the key given as one text path that
// starts with a root name ("HKCU\Software\Orvin\Tellbro\Options"). Each call opens and
// closes its own key. No call reports a failure: a read that fails yields the default, a
// write that fails stores nothing.

struct RegistryPath {
    std::uint32_t root = 0; // 0 when the root name is unknown: every later call then fails
    std::string subKey;     // empty for the root key itself
};

// The root name is matched without regard to case ("HKEY_CURRENT_USER" or "HKCU", …;
// "HKU" is not one); one trailing backslash is ignored.
RegistryPath ParseRegistryPath(const std::string& keyPath);

// Takes any value of at most 4 bytes, whatever its type, as a little-endian number.
// When the value cannot be read, returns defaultValue and, if writeDefault, stores it.
std::int32_t GetRegistryLong(const std::string& keyPath, const std::string& valueName,
                             std::int32_t defaultValue, bool writeDefault);

// Stores a 4-byte number, creating the key and every missing key above it.
void SetRegistryLong(const std::string& keyPath, const std::string& valueName, std::int32_t value);

// Takes any value, whatever its type, whose bytes fit in maxLength bytes (4096 when
// maxLength < 1), less its last byte (the terminating zero). When it cannot be read,
// returns defaultValue and, if writeDefault, stores it.
std::string GetRegistryString(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultValue, bool writeDefault,
                              std::int32_t maxLength);

// Stores a text with its terminating zero, creating the key and every missing key above it.
void SetRegistryString(const std::string& keyPath, const std::string& valueName,
                       const std::string& value);

// Values gathered to be stored together by SetRegistryValues, each in the form
// SetRegistryLong or SetRegistryString gives it. Gathering never throws: a list that ran out
// of memory stores nothing.
class RegistryValueList {
public:
    RegistryValueList& Long(const std::string& valueName, std::int32_t value);
    RegistryValueList& String(const std::string& valueName, const std::string& value);

    const std::vector<NamedRegistryValue>& Values() const { return m_values; }
    bool Complete() const { return m_complete; }

private:
    RegistryValueList& Add(const std::string& valueName, RegistryValue value);

    std::vector<NamedRegistryValue> m_values;
    bool m_complete = true;
};

// Stores every value of the list under one key in one step, creating the key and every
// missing key above it: afterwards the store holds all of them or, when the write fails,
// none. Like the single writes, it reports nothing.
void SetRegistryValues(const std::string& keyPath, const RegistryValueList& values);
