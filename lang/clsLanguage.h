#pragma once

#include "lang/LanguageEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The catalog of languages the program can show, the current one among them, and the
// lookups that fetch every visible text by id from the current language. No operation
// throws; failures give empty texts, 0 or false.
class clsLanguage {
public:
    clsLanguage();
    ~clsLanguage();
    clsLanguage(const clsLanguage&) = delete;
    clsLanguage& operator=(const clsLanguage&) = delete;

    // Adding languages: true when the source had a valid description and was added. A
    // locale id already in the catalog is replaced in place; the first language added
    // becomes current.
    bool LoadLanguage(std::int32_t StartOffset = 0);
    bool LoadLanguageDll(const std::string& FileName, std::int32_t StartOffset = 0);
    bool LoadLanguageIni(const std::string& FileName, std::int32_t StartOffset = 0);

    // The user's default locale id, and the language id of the keyboard layout.
    std::int32_t CurrentLocaleID() const;
    std::int32_t CurrentKeyboardLocaleID() const;

    // Locale id of the current language, 0 when the catalog is empty.
    std::int32_t LocaleID() const;
    // Selects the last entry with exactly this locale id, else entry 0.
    void LocaleID(std::int32_t value);
    void SetLocaleID(std::int32_t value) { LocaleID(value); }

    std::int32_t LanguageCount() const;
    // Index -1 is the current entry; out of range gives 0 or an empty text.
    std::int32_t LanguageLocaleID(std::int32_t Index = -1) const;
    std::string LanguageText(std::int32_t Index = -1) const;
    std::string LanguageTextShort(std::int32_t Index = -1) const;

    // Text Offset + StartOffset of the current language; empty when missing.
    std::string LoadString(std::int32_t Offset) const;
    // LoadString with "%Tab%", "%CrLf%", "%1%", "%2%", "%3%" replaced in that order.
    std::string LoadStringParam(std::int32_t Offset, const std::string& Param1 = "",
                                const std::string& Param2 = "",
                                const std::string& Param3 = "") const;
    // LoadString with %NAME% environment references expanded.
    std::string LoadStringExpand(std::int32_t Offset) const;
    // Environment references expanded, then escapes and placeholders replaced.
    std::string LoadStringExpandParam(std::int32_t Offset, const std::string& Param1 = "",
                                      const std::string& Param2 = "",
                                      const std::string& Param3 = "") const;

    // Adds every matching file of Path, in directory order; failures are skipped.
    void LoadLanguageDllFromDir(const std::string& Path, const std::string& Filter = "*.dll");
    void LoadLanguageIniFromDir(const std::string& Path, const std::string& Filter = "*.lng");

    // Writes the whole built-in table as a language file template, replacing FileName.
    // Calls the busy hook with true before and false after the work. True when the whole
    // file was written; otherwise errno tells why.
    bool zMakeIni(const std::string& FileName) const;

    // The windows set this to show the busy pointer and let pending events run (true), and
    // to let events run and restore the pointer (false). Unset, nothing is shown.
    void SetBusyHook(std::function<void(bool busy)> hook);

private:
    std::int32_t FindLanguageSlot(std::int32_t localeId);
    bool AddLanguage(LanguageEntry entry, const std::string& description);
    const LanguageEntry* EntryAt(std::int32_t index) const;

    std::vector<LanguageEntry> Languages;
    std::int32_t CurrentIndex = -1;
    std::function<void(bool)> m_busyHook;
};
