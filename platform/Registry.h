#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The predefined keys, by the handle values callers know them by.
namespace RegistryRoot {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t ClassesRoot = 0x80000000;
constexpr std::uint32_t CurrentUser = 0x80000001;
constexpr std::uint32_t LocalMachine = 0x80000002;
constexpr std::uint32_t Users = 0x80000003;
constexpr std::uint32_t PerformanceData = 0x80000004;
constexpr std::uint32_t CurrentConfig = 0x80000005;
constexpr std::uint32_t DynData = 0x80000006;
} // namespace RegistryRoot

// Value types; any other number is kept as it is.
namespace RegistryType {
constexpr std::uint32_t String = 1; // text bytes and one terminating zero
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t DWord = 4; // 4 bytes, little-endian
} // namespace RegistryType

// A value's type and exact bytes.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::byte> data;

    bool operator==(const RegistryValue&) const = default;
};

struct NamedRegistryValue {
    std::string name; // the empty name is the key's default value
    RegistryValue value;
};

// Results as the registry numbers them; 0 is success.
enum class RegistryStatus : std::int32_t {
    Success = 0,
    FileNotFound = 2,
    AccessDenied = 5,
    InvalidHandle = 6,
    WriteFault = 29,
    InvalidParameter = 87,
    MoreData = 234,
};

enum class RegistryAccess { Read, Write };

// One open key. Closing is destruction.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The bytes of a value (the empty name is the key's default value), whatever its type.
    // MoreData when they are more than room; FileNotFound when there is no such value;
    // AccessDenied on a key opened for writing.
    virtual RegistryStatus QueryValue(const std::string& name, std::size_t room,
                                      std::vector<std::byte>& data) = 0;

    // Stores a value with its type and exact bytes, replacing one of the same name.
    // AccessDenied on a key opened for reading.
    virtual RegistryStatus SetValue(const std::string& name, std::uint32_t type,
                                    std::span<const std::byte> data) = 0;
};

// Keys are named by a root and a path of names below it, separated by backslashes and
// compared without regard to case; the empty path is the root itself. Every failure is a
// status, never an exception.
class Registry {
public:
    virtual ~Registry() = default;

    // Opens a key that exists: FileNotFound when it does not.
    virtual RegistryStatus OpenKey(std::uint32_t root, const std::string& path,
                                   RegistryAccess access, std::unique_ptr<RegistryKey>& key) = 0;

    // Opens a key for writing, creating it and every missing key above it.
    virtual RegistryStatus CreateKey(std::uint32_t root, const std::string& path,
                                     std::unique_ptr<RegistryKey>& key) = 0;

    // Stores several values in a key in one step, creating the key and every missing key
    // above it, each value replacing one of the same name: afterwards the store holds all of
    // them, or, whatever failed, none. InvalidParameter, and nothing stored, when any of them
    // could never be stored.
    virtual RegistryStatus SetValues(std::uint32_t root, const std::string& path,
                                     std::span<const NamedRegistryValue> values) = 0;
};

// The current user's registry. HKEY_CURRENT_USER lives in the file UserRegistryPath(),
// looked up afresh by every operation; the other roots hold nothing and refuse writes.
Registry& LocalRegistry();

// "$XDG_CONFIG_HOME/tellbrook/registry.reg", with ~/.config when that variable is unset or
// not absolute; empty when no home folder is known.
std::string UserRegistryPath();
