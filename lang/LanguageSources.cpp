#include "lang/LanguageSources.h"

#include "lang/clsLanguage.h"

void LoadLanguageSources(clsLanguage& language, const std::string& directory) {
    language.LoadLanguage(0);
    if (directory.empty())
        return;
    language.LoadLanguageIniFromDir(directory, "Tellbro_*.lng");
    language.LoadLanguageDllFromDir(directory, "Tellbro_*.dll");
}
