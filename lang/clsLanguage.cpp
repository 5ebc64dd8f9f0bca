#include "lang/clsLanguage.h"

#include "lang/BuiltInStrings.h"
#include "lang/LanguageDescription.h"
#include "lang/LanguageTemplate.h"
#include "lang/TextExpansion.h"
#include "platform/DirectoryListing.h"
#include "platform/EnvironmentExpansion.h"
#include "platform/KeyboardLocale.h"
#include "platform/ProfileReader.h"
#include "platform/UserLocale.h"

#include <cerrno>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t kDescriptionBuffer = 256;
constexpr std::size_t kTextBuffer = 4096;
constexpr const char* kSection = "Language";

// Text id of one source, read through a buffer of bufferSize characters.
std::string SourceText(const LanguageEntry& entry, std::int32_t id, std::size_t bufferSize) {
    switch (entry.SourceKind) {
    case SourceBuiltIn:
        return std::string(BuiltInString(id).value_or(""));
    case SourceModule:
        return entry.ModuleHandle ? entry.ModuleHandle->LoadString(id, bufferSize) : "";
    case SourceIni:
        return ReadProfileString(kSection, std::to_string(id), "", entry.FileName, bufferSize);
    default:
        return {};
    }
}

// Environment references expanded the two-step way: ask for the size, then expand into a
// buffer of that size. Nothing when the expansion fails.
std::optional<std::string> ExpandTwoStep(const std::string& text) {
    const std::int64_t needed = ExpandEnvironment(text, {});
    if (needed <= 0) {
        return std::nullopt;
    }
    std::string buffer(static_cast<std::size_t>(needed), '\0');
    const std::int64_t count = ExpandEnvironment(text, buffer);
    if (count <= 0 || count > needed) {
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(count - 1));
    return buffer;
}

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

} // namespace

clsLanguage::clsLanguage() = default;

clsLanguage::~clsLanguage() {
    for (LanguageEntry& entry : Languages) {
        entry.ModuleHandle.reset();
    }
}

bool clsLanguage::LoadLanguage(std::int32_t StartOffset) {
    const auto description = BuiltInString(StartOffset);
    if (!description) {
        return false;
    }
    LanguageEntry entry;
    entry.SourceKind = SourceBuiltIn;
    entry.StartOffset = StartOffset;
    return AddLanguage(std::move(entry), std::string(*description));
}

bool clsLanguage::LoadLanguageDll(const std::string& FileName, std::int32_t StartOffset) {
    std::unique_ptr<ResourceModule> module = LoadResourceModule(FileName);
    if (!module) {
        return false;
    }
    const std::string description = module->LoadString(StartOffset, kDescriptionBuffer);
    LanguageEntry entry;
    entry.SourceKind = SourceModule;
    entry.FileName = FileName;
    entry.ModuleHandle = std::move(module);
    entry.StartOffset = StartOffset;
    return AddLanguage(std::move(entry), description);
}

bool clsLanguage::LoadLanguageIni(const std::string& FileName, std::int32_t StartOffset) {
    const std::string description =
        ReadProfileString(kSection, std::to_string(StartOffset), "", FileName, kDescriptionBuffer);
    LanguageEntry entry;
    entry.SourceKind = SourceIni;
    entry.FileName = FileName;
    entry.StartOffset = StartOffset;
    return AddLanguage(std::move(entry), description);
}

bool clsLanguage::AddLanguage(LanguageEntry entry, const std::string& description) {
    const auto parsed = ParseLanguageDescription(description);
    if (!parsed) {
        return false; // a module loaded for it is released with the entry
    }
    entry.LocaleID = parsed->LocaleID;
    entry.Text = parsed->Text;
    entry.TextShort = parsed->TextShort;
    const std::int32_t index = FindLanguageSlot(entry.LocaleID);
    Languages[static_cast<std::size_t>(index)] = std::move(entry);
    if (LanguageCount() == 1) {
        CurrentIndex = 0;
    }
    return true;
}

std::int32_t clsLanguage::FindLanguageSlot(std::int32_t localeId) {
    for (std::size_t index = 0; index < Languages.size(); ++index) {
        if (Languages[index].LocaleID == localeId) {
            Languages[index].ModuleHandle.reset();
            return static_cast<std::int32_t>(index);
        }
    }
    Languages.emplace_back();
    return LanguageCount() - 1;
}

std::int32_t clsLanguage::CurrentLocaleID() const {
    return UserDefaultLocaleId();
}

std::int32_t clsLanguage::CurrentKeyboardLocaleID() const {
    return KeyboardLocaleId();
}

std::int32_t clsLanguage::LocaleID() const {
    return LanguageLocaleID(-1);
}

void clsLanguage::LocaleID(std::int32_t value) {
    CurrentIndex = -1;
    for (std::int32_t index = LanguageCount() - 1; index >= 0; --index) {
        if (Languages[static_cast<std::size_t>(index)].LocaleID == value) {
            CurrentIndex = index;
            return;
        }
    }
    if (!Languages.empty()) {
        CurrentIndex = 0;
    }
}

std::int32_t clsLanguage::LanguageCount() const {
    return static_cast<std::int32_t>(Languages.size());
}

const LanguageEntry* clsLanguage::EntryAt(std::int32_t index) const {
    if (index == -1) {
        index = CurrentIndex;
    }
    if (index < 0 || index >= LanguageCount()) {
        return nullptr;
    }
    return &Languages[static_cast<std::size_t>(index)];
}

std::int32_t clsLanguage::LanguageLocaleID(std::int32_t Index) const {
    const LanguageEntry* entry = EntryAt(Index);
    return entry ? entry->LocaleID : 0;
}

std::string clsLanguage::LanguageText(std::int32_t Index) const {
    const LanguageEntry* entry = EntryAt(Index);
    return entry ? entry->Text : std::string();
}

std::string clsLanguage::LanguageTextShort(std::int32_t Index) const {
    const LanguageEntry* entry = EntryAt(Index);
    return entry ? entry->TextShort : std::string();
}

std::string clsLanguage::LoadString(std::int32_t Offset) const {
    const LanguageEntry* entry = EntryAt(-1);
    if (!entry) {
        return {};
    }
    const std::int64_t id = std::int64_t{Offset} + entry->StartOffset;
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max()) {
        return {};
    }
    return SourceText(*entry, static_cast<std::int32_t>(id), kTextBuffer);
}

std::string clsLanguage::LoadStringParam(std::int32_t Offset, const std::string& Param1,
                                         const std::string& Param2,
                                         const std::string& Param3) const {
    return ReplaceEscapesAndPlaceholders(LoadString(Offset), Param1, Param2, Param3);
}

std::string clsLanguage::LoadStringExpand(std::int32_t Offset) const {
    return ExpandTwoStep(LoadString(Offset)).value_or("");
}

std::string clsLanguage::LoadStringExpandParam(std::int32_t Offset, const std::string& Param1,
                                               const std::string& Param2,
                                               const std::string& Param3) const {
    std::string text = LoadString(Offset);
    if (auto expanded = ExpandTwoStep(text)) {
        text = std::move(*expanded);
    }
    return ReplaceEscapesAndPlaceholders(std::move(text), Param1, Param2, Param3);
}

void clsLanguage::LoadLanguageDllFromDir(const std::string& Path, const std::string& Filter) {
    const std::string dir = WithTrailingSlash(Path);
    for (const std::string& name : ListMatchingFiles(dir, Filter)) {
        LoadLanguageDll(dir + name);
    }
}

void clsLanguage::LoadLanguageIniFromDir(const std::string& Path, const std::string& Filter) {
    const std::string dir = WithTrailingSlash(Path);
    for (const std::string& name : ListMatchingFiles(dir, Filter)) {
        LoadLanguageIni(dir + name);
    }
}

bool clsLanguage::zMakeIni(const std::string& FileName) const {
    if (m_busyHook) {
        m_busyHook(true);
    }
    const bool written = WriteLanguageTemplate(FileName);
    // The hook runs window events, which may leave errno changed.
    const int reason = errno;
    if (m_busyHook) {
        m_busyHook(false);
    }
    errno = reason;
    return written;
}

void clsLanguage::SetBusyHook(std::function<void(bool busy)> hook) {
    m_busyHook = std::move(hook);
}
