#include "lang/LanguageTemplate.h"

#include "lang/BuiltInStrings.h"

#include <cerrno>
#include <fstream>

namespace {

// Every id a string table can hold.
constexpr std::int32_t kLastStringId = 65535;

} // namespace

bool WriteLanguageTemplate(const std::string& fileName) {
    errno = 0;
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file << "[Language]\r\n";
    for (std::int32_t id = 0; id <= kLastStringId; ++id) {
        if (const auto text = BuiltInString(id)) {
            file << id << '=' << *text << "\r\n";
        }
    }
    file.close();
    return !file.fail();
}
