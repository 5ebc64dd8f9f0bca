#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A language module opened as a data file: only its string table is read, no code of it
// is ever loaded or run. Closing is destruction.
class ResourceModule {
public:
    virtual ~ResourceModule() = default;

    // String id of the module's string table as UTF-8, at most bufferSize - 1 bytes and
    // never a split character; empty when the module has no such string.
    virtual std::string LoadString(std::int32_t id, std::size_t bufferSize) const = 0;
};

// Opens fileName as a language module; null when it cannot be loaded.
std::unique_ptr<ResourceModule> LoadResourceModule(const std::string& fileName);
