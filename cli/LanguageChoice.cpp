#include "cli/LanguageChoice.h"

#include "lang/clsLanguage.h"

#include <algorithm>

namespace {

bool SameWithoutCase(const std::string& first, const std::string& second) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::ranges::equal(first, second, {}, fold, fold);
}

} // namespace

std::int32_t FindLanguage(const clsLanguage& language, const std::string& choice) {
    if (choice.empty())
        return 0;
    for (std::int32_t index = 0; index < language.LanguageCount(); ++index) {
        const std::int32_t localeId = language.LanguageLocaleID(index);
        if (choice == std::to_string(localeId) ||
            SameWithoutCase(choice, language.LanguageText(index)) ||
            SameWithoutCase(choice, language.LanguageTextShort(index)))
            return localeId;
    }
    return 0;
}

std::string AvailableLanguages(const clsLanguage& language) {
    std::string list;
    for (std::int32_t index = 0; index < language.LanguageCount(); ++index) {
        list += (index > 0 ? ", " : "") + std::to_string(language.LanguageLocaleID(index)) + " " +
                language.LanguageText(index);
    }
    return list;
}
