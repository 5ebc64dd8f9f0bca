#include "app/CommandLine.h"

#include "lang/mdlLang.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view LanguageTemplateOption = "--write-language-template";
constexpr int WriteFailed = 1;
constexpr int UsageError = 2;

} // namespace

std::optional<std::string> LanguageTemplateRequest(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == LanguageTemplateOption)
            return i + 1 < argc ? std::string(argv[i + 1]) : std::string();
    }
    return std::nullopt;
}

int WriteLanguageTemplateCommand(const std::string& file, std::ostream& errors) {
    if (file.empty()) {
        errors << "tellbrook: " << LanguageTemplateOption
               << " needs the name of the file to write\n";
        return UsageError;
    }
    if (Language().zMakeIni(file))
        return 0;
    const int reason = errno;
    errors << "tellbrook: cannot write the language template to \"" << file << '"';
    if (reason != 0)
        errors << ": " << std::strerror(reason);
    errors << '\n';
    return WriteFailed;
}
