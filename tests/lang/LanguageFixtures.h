#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

// A language module built from tests/fixtures/lang at build time, e.g. "Tellbro_de-64".
inline std::string ModulePath(const std::string& name) {
    return std::string(TELLBROOK_LANG_MODULES) + "/" + name + ".dll";
}

// Writes a language file made of the given lines.
inline std::string WriteLanguageFile(const TempDir& dir, const std::string& name,
                                     const std::string& lines) {
    const std::string path = dir.Path(name);
    std::ofstream(path, std::ios::binary) << lines;
    return path;
}

// Copies a built module into dir under a new name.
inline std::string CopyModule(const TempDir& dir, const std::string& module,
                              const std::string& name) {
    const std::string path = dir.Path(name);
    std::filesystem::copy_file(ModulePath(module), path);
    return path;
}
