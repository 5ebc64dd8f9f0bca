#include "settings/mdlRegistry.h"

#include "platform/Registry.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

struct RootName {
    std::string_view name;
    std::uint32_t root;
};

constexpr RootName RootNames[] = {
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKCR", RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKCU", RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKLM", RegistryRoot::LocalMachine},
    {"HKEY_USERS", RegistryRoot::Users},
    {"HKEY_PERFORMANCE_DATA", RegistryRoot::PerformanceData},
    {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
    {"HKCC", RegistryRoot::CurrentConfig},
    {"HKEY_DYN_DATA", RegistryRoot::DynData},
};

constexpr std::size_t DefaultTextRoom = 4096;

std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The bytes of a value, whatever its type, when they fit in room bytes.
std::optional<std::vector<std::byte>> ReadValue(const std::string& keyPath,
                                                const std::string& valueName, std::size_t room) {
    const RegistryPath path = ParseRegistryPath(keyPath);
    std::unique_ptr<RegistryKey> key;
    std::vector<std::byte> data;
    LocalRegistry().OpenKey(path.root, path.subKey, RegistryAccess::Read, key);
    if (key == nullptr || key->QueryValue(valueName, room, data) != RegistryStatus::Success)
        return std::nullopt;
    return data;
}

// A 32-bit number as the registry stores it: 4 bytes, least significant first.
RegistryValue NumberValue(std::int32_t value) {
    const auto number = static_cast<std::uint32_t>(value);
    return {RegistryType::DWord,
            {static_cast<std::byte>(number), static_cast<std::byte>(number >> 8),
             static_cast<std::byte>(number >> 16), static_cast<std::byte>(number >> 24)}};
}

// A text with its terminating zero.
RegistryValue TextValue(const std::string& value) {
    const auto* text = reinterpret_cast<const std::byte*>(value.c_str());
    return {RegistryType::String, {text, text + value.size() + 1}};
}

// Only a missing key is created; any other refusal (access denied, unknown root) stores
// nothing.
void WriteValue(const std::string& keyPath, const std::string& valueName, std::uint32_t type,
                std::span<const std::byte> data) {
    const RegistryPath path = ParseRegistryPath(keyPath);
    std::unique_ptr<RegistryKey> key;
    if (LocalRegistry().OpenKey(path.root, path.subKey, RegistryAccess::Write, key) ==
        RegistryStatus::FileNotFound)
        LocalRegistry().CreateKey(path.root, path.subKey, key);
    if (key != nullptr)
        key->SetValue(valueName, type, data);
}

} // namespace

RegistryPath ParseRegistryPath(const std::string& keyPath) {
    std::string path = keyPath;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    const std::size_t separator = path.find('\\');
    const std::string rootName = UpperCase(path.substr(0, separator));
    path.pop_back();

    RegistryPath result;
    if (separator < path.size())
        result.subKey = path.substr(separator + 1);
    for (const RootName& known : RootNames) {
        if (known.name == rootName)
            result.root = known.root;
    }
    return result;
}

std::int32_t GetRegistryLong(const std::string& keyPath, const std::string& valueName,
                             std::int32_t defaultValue, bool writeDefault) {
    try {
        const auto data = ReadValue(keyPath, valueName, sizeof(std::uint32_t));
        if (!data) {
            if (writeDefault)
                SetRegistryLong(keyPath, valueName, defaultValue);
            return defaultValue;
        }
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < data->size(); ++i)
            number |= static_cast<std::uint32_t>((*data)[i]) << (8 * i);
        return static_cast<std::int32_t>(number);
    } catch (...) {
        return defaultValue;
    }
}

void SetRegistryLong(const std::string& keyPath, const std::string& valueName, std::int32_t value) {
    try {
        const RegistryValue number = NumberValue(value);
        WriteValue(keyPath, valueName, number.type, number.data);
    } catch (...) {
        // Nothing stored, as for any other failed write.
    }
}

std::string GetRegistryString(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultValue, bool writeDefault,
                              std::int32_t maxLength) {
    try {
        const std::size_t room =
            maxLength >= 1 ? static_cast<std::size_t>(maxLength) : DefaultTextRoom;
        const auto data = ReadValue(keyPath, valueName, room);
        if (!data) {
            if (writeDefault)
                SetRegistryString(keyPath, valueName, defaultValue);
            return defaultValue;
        }
        if (data->empty())
            return {};
        return std::string(reinterpret_cast<const char*>(data->data()), data->size() - 1);
    } catch (...) {
        return defaultValue;
    }
}

void SetRegistryString(const std::string& keyPath, const std::string& valueName,
                       const std::string& value) {
    try {
        const RegistryValue text = TextValue(value);
        WriteValue(keyPath, valueName, text.type, text.data);
    } catch (...) {
        // Nothing stored, as for any other failed write.
    }
}

RegistryValueList& RegistryValueList::Long(const std::string& valueName, std::int32_t value) {
    try {
        return Add(valueName, NumberValue(value));
    } catch (...) {
        m_complete = false;
        return *this;
    }
}

RegistryValueList& RegistryValueList::String(const std::string& valueName,
                                             const std::string& value) {
    try {
        return Add(valueName, TextValue(value));
    } catch (...) {
        m_complete = false;
        return *this;
    }
}

RegistryValueList& RegistryValueList::Add(const std::string& valueName, RegistryValue value) {
    m_values.push_back({valueName, std::move(value)});
    return *this;
}

void SetRegistryValues(const std::string& keyPath, const RegistryValueList& values) {
    if (!values.Complete())
        return;
    try {
        const RegistryPath path = ParseRegistryPath(keyPath);
        LocalRegistry().SetValues(path.root, path.subKey, values.Values());
    } catch (...) {
        // Nothing stored, as for any other failed write.
    }
}
