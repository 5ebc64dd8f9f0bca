// The language files that ship next to the program, read the way the program reads them and
// held against the built-in English table: the same ids, the same placeholders, a description
// with the right locale id, and access keys that stay unique wherever Alt+letter has to pick
// one control or one menu item.

#include "lang/clsLanguage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ShippedLanguage {
    const char* file;
    std::int32_t localeId;
};

// Every file the program ships, with the locale id its description must carry.
constexpr std::array<ShippedLanguage, 6> kShipped{{
    {"Tellbro_de.lng", 1031},
    {"Tellbro_fr.lng", 1036},
    {"Tellbro_es.lng", 3082},
    {"Tellbro_it.lng", 1040},
    {"Tellbro_pt_BR.lng", 1046},
    {"Tellbro_nl.lng", 1043},
}};

constexpr std::int32_t kLastId = 65535;
// The program's ids all lie below this. A language file is read anew for every lookup, so
// probing a file over the whole id range would take most of a minute.
constexpr std::int32_t kFileProbeLimit = 1000;
constexpr std::int32_t kWebAddressId = 84;

std::string ShippedPath(const char* file) {
    return (std::filesystem::path(TELLBROOK_SHIPPED_LANGUAGES) / file).string();
}

// Every id below `limit` that yields a text in the current language, with its text.
std::map<std::int32_t, std::string> AllTexts(const clsLanguage& language, std::int32_t limit) {
    std::map<std::int32_t, std::string> texts;
    for (std::int32_t id = 0; id < limit; ++id) {
        std::string text = language.LoadString(id);
        if (!text.empty()) {
            texts.emplace(id, std::move(text));
        }
    }
    return texts;
}

const std::map<std::int32_t, std::string>& BuiltInTexts() {
    static const std::map<std::int32_t, std::string> texts = [] {
        clsLanguage builtIn;
        builtIn.LoadLanguage(0);
        return AllTexts(builtIn, kLastId + 1);
    }();
    return texts;
}

// The texts of one shipped file, or nothing when the program would not accept the file.
std::optional<std::map<std::int32_t, std::string>> ShippedTexts(const ShippedLanguage& shipped) {
    clsLanguage language;
    if (!language.LoadLanguageIni(ShippedPath(shipped.file))) {
        return std::nullopt;
    }
    return AllTexts(language, kFileProbeLimit);
}

std::vector<std::size_t> PlaceholderCounts(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kPlaceholders{"%1%", "%2%", "%3%", "%Tab%",
                                                                   "%CrLf%"};
    std::vector<std::size_t> counts;
    for (std::string_view placeholder : kPlaceholders) {
        std::size_t count = 0;
        for (auto at = text.find(placeholder); at != std::string_view::npos;
             at = text.find(placeholder, at + placeholder.size())) {
            ++count;
        }
        counts.push_back(count);
    }
    return counts;
}

// Length of the UTF-8 sequence that starts at text[at], 0 when it is not well formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::uint32_t DecodeUtf8(std::string_view sequence) {
    if (sequence.size() == 1) {
        return static_cast<unsigned char>(sequence[0]);
    }
    std::uint32_t value = static_cast<unsigned char>(sequence[0]) & (0x7Fu >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return value;
}

// Alt+letter does not tell capitals from small letters; the shipped languages write in Latin
// script, so folding ASCII and Latin-1 capitals is enough.
std::uint32_t FoldCase(std::uint32_t c) {
    const bool asciiCapital = c >= 'A' && c <= 'Z';
    const bool latin1Capital = c >= 0xC0 && c <= 0xDE && c != 0xD7;
    return asciiCapital || latin1Capital ? c + 0x20 : c;
}

struct AccessKeys {
    std::vector<std::uint32_t> keys; // folded, in text order; "&&" is a plain ampersand
    bool dangling = false;           // an "&" with nothing usable after it
};

AccessKeys FindAccessKeys(std::string_view text) {
    AccessKeys found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '&') {
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '&') {
            ++at;
            continue;
        }
        const std::size_t length = at + 1 < text.size() ? Utf8SequenceLength(text, at + 1) : 0;
        const std::uint32_t key = length ? DecodeUtf8(text.substr(at + 1, length)) : 0;
        if (length == 0 || key == ' ' || key == '\t') {
            found.dangling = true;
            continue;
        }
        found.keys.push_back(FoldCase(key));
    }
    return found;
}

// One item of a place where Alt+letter must reach a single target.
struct KeyedItem {
    std::int32_t id;
    std::string param; // the size text of a block-size popup item, else empty
};

struct KeyGroup {
    const char* name;
    std::vector<KeyedItem> items;
};

std::vector<KeyedItem> Items(std::initializer_list<std::int32_t> ids) {
    std::vector<KeyedItem> items;
    for (std::int32_t id : ids) {
        items.push_back({id, {}});
    }
    return items;
}

// The popup shows one "Add" item per size, all from the same text.
std::vector<KeyedItem> PopupItems() {
    std::vector<KeyedItem> items;
    for (const char* size :
         {"128 KB", "64 KB", "32 KB", "16 KB", "8 KB", "4 KB", "2 KB", "1 KB", "512 bytes"}) {
        items.push_back({41, size});
    }
    items.push_back({42, {}});
    return items;
}

// The main window's labels, frame and button share Alt+letter with its menu bar.
const std::vector<KeyGroup>& KeyGroups() {
    static const std::vector<KeyGroup> groups{
        {"main window and menu bar", Items({10, 20, 30, 50, 51, 52, 53})},
        {"File menu", Items({11, 12, 13, 14})},
        {"Tools menu", Items({21, 22, 150})},
        {"Help menu", Items({31})},
        {"block-size popup", PopupItems()},
        {"options dialog", Items({101, 102, 103, 1, 2})},
        {"damaged-files dialog", Items({155, 156, 2, 8})},
        {"resume question", Items({261, 262, 2})},
    };
    return groups;
}

std::string KeyText(std::uint32_t key) {
    return key < 0x80 ? std::string(1, static_cast<char>(key)) : "U+" + std::to_string(key);
}

// Checks one language, current in `language`: every item of a group has at most one access
// key, has one exactly where the English text has one, and no two items of a group share it.
void ExpectUniqueAccessKeys(const clsLanguage& language) {
    for (const KeyGroup& group : KeyGroups()) {
        SCOPED_TRACE(group.name);
        std::map<std::uint32_t, std::string> owners;
        for (const KeyedItem& item : group.items) {
            const std::string text = language.LoadStringParam(item.id, item.param);
            SCOPED_TRACE("id " + std::to_string(item.id) + ": " + text);
            const AccessKeys keys = FindAccessKeys(text);
            EXPECT_FALSE(keys.dangling);
            ASSERT_LE(keys.keys.size(), 1U);
            const auto english = BuiltInTexts().find(item.id);
            if (english == BuiltInTexts().end()) {
                ADD_FAILURE() << "the built-in table has no text for this id";
                continue;
            }
            EXPECT_EQ(keys.keys.size(), FindAccessKeys(english->second).keys.size())
                << "the English text has " << (keys.keys.empty() ? "an" : "no") << " access key";
            if (keys.keys.empty()) {
                continue;
            }
            const auto [owner, added] = owners.emplace(keys.keys.front(), text);
            EXPECT_TRUE(added) << "access key " << KeyText(keys.keys.front())
                               << " is also taken by " << owner->second;
        }
    }
}

TEST(ShippedLanguagesTest, TheLanguageDirectoryHoldsExactlyTheListedFiles) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(TELLBROOK_SHIPPED_LANGUAGES)) {
        found.insert(entry.path().filename().string());
    }
    std::set<std::string> listed;
    for (const ShippedLanguage& shipped : kShipped) {
        listed.insert(shipped.file);
    }
    EXPECT_EQ(found, listed);
}

TEST(ShippedLanguagesTest, EachFileDescribesItsOwnLanguage) {
    std::set<std::string> names{"English"};
    for (const ShippedLanguage& shipped : kShipped) {
        SCOPED_TRACE(shipped.file);
        clsLanguage language;
        ASSERT_TRUE(language.LoadLanguageIni(ShippedPath(shipped.file)));
        EXPECT_EQ(language.LocaleID(), shipped.localeId);
        EXPECT_FALSE(language.LanguageTextShort().empty());
        EXPECT_TRUE(IsUtf8(language.LanguageText()));
        EXPECT_TRUE(names.insert(language.LanguageText()).second)
            << "another language is also named " << language.LanguageText();
    }
}

TEST(ShippedLanguagesTest, EachFileHasEveryBuiltInTextWithTheSamePlaceholders) {
    const auto& english = BuiltInTexts();
    ASSERT_FALSE(english.empty());
    ASSERT_LT(english.rbegin()->first, kFileProbeLimit);
    for (const ShippedLanguage& shipped : kShipped) {
        SCOPED_TRACE(shipped.file);
        const auto texts = ShippedTexts(shipped);
        ASSERT_TRUE(texts);
        std::vector<std::int32_t> missing;
        std::vector<std::int32_t> extra;
        for (const auto& [id, text] : english) {
            if (!texts->contains(id)) {
                missing.push_back(id);
            }
        }
        for (const auto& [id, text] : *texts) {
            if (!english.contains(id)) {
                extra.push_back(id);
            }
        }
        EXPECT_EQ(missing, std::vector<std::int32_t>{}) << "ids without a text";
        EXPECT_EQ(extra, std::vector<std::int32_t>{}) << "ids the program does not know";
        for (const auto& [id, text] : *texts) {
            SCOPED_TRACE("id " + std::to_string(id) + ": " + text);
            EXPECT_TRUE(IsUtf8(text));
            if (english.contains(id)) {
                EXPECT_EQ(PlaceholderCounts(text), PlaceholderCounts(english.at(id)));
            }
        }
        // The About box opens this address; translating it would send users elsewhere.
        if (texts->contains(kWebAddressId)) {
            EXPECT_EQ(texts->at(kWebAddressId), english.at(kWebAddressId));
        }
    }
}

// A package built for another web page sends every user there, whatever the language.
TEST(ShippedLanguagesTest, EachFileCarriesTheWebAddressTheBuildWasConfiguredWith) {
    for (const ShippedLanguage& shipped : kShipped) {
        SCOPED_TRACE(shipped.file);
        clsLanguage language;
        ASSERT_TRUE(language.LoadLanguageIni(
            (std::filesystem::path(TELLBROOK_OTHER_ADDRESS_LANGUAGES) / shipped.file).string()));
        EXPECT_EQ(language.LoadString(kWebAddressId), TELLBROOK_OTHER_WEB_ADDRESS);
    }
}

TEST(ShippedLanguagesTest, AccessKeysAreUniqueInEachMenuAndWindow) {
    for (const ShippedLanguage& shipped : kShipped) {
        SCOPED_TRACE(shipped.file);
        clsLanguage language;
        ASSERT_TRUE(language.LoadLanguageIni(ShippedPath(shipped.file)));
        ExpectUniqueAccessKeys(language);
    }
}

} // namespace
