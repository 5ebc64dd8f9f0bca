#pragma once

#include "platform/ResourceModule.h"

#include <cstdint>
#include <memory>
#include <string>

// Where a language's texts come from.
constexpr std::int32_t SourceBuiltIn = 0; // the program's own table
constexpr std::int32_t SourceModule = 1;  // a language module (resource-only library)
constexpr std::int32_t SourceIni = 2;     // a language file in INI format

// One language of the catalog.
struct LanguageEntry {
    std::int32_t SourceKind = SourceBuiltIn;
    std::string FileName;                         // language file or module; unused when built in
    std::unique_ptr<ResourceModule> ModuleHandle; // the loaded module of SourceModule; owned
    std::int32_t StartOffset = 0;                 // id of the description, added to every id
    std::int32_t LocaleID = 0;                    // never 0
    std::string Text;                             // language name, never empty
    std::string TextShort;                        // short name, may be empty
};
