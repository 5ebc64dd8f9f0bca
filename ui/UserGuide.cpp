#include "ui/UserGuide.h"

#include <filesystem>

std::string UserGuidePath(const std::string& programDirectory) {
    if (programDirectory.empty())
        return {};
    const std::filesystem::path program(programDirectory);
    for (const char* place : {TELLBROOK_GUIDE_BESIDE_PROGRAM, TELLBROOK_GUIDE_INSTALLED}) {
        const std::filesystem::path guide = (program / place).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(guide, error))
            return guide.string();
    }
    return {};
}
