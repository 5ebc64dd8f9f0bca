#include "lang/LanguageWords.h"

#include "lang/clsLanguage.h"
#include "platform/NumberFormat.h"

namespace {

constexpr int UnitNames = 144; // "B kB MB GB TB PB EB"

} // namespace

TextLookup TextsOf(const clsLanguage& language) {
    return [&language](int stringId, const std::string& param1, const std::string& param2,
                       const std::string& param3) {
        return language.LoadStringParam(stringId, param1, param2, param3);
    };
}

std::vector<std::string> ByteUnitNames(const clsLanguage& language) {
    return SplitUnitNames(language.LoadString(UnitNames));
}
