#include "bench/ConsoleHost.h"

#include "lang/mdlLang.h"

namespace {
constexpr int YesCaption = 6; // "Yes"
}

bool ConsoleHost::AskYesNo(int stringId) {
    std::fprintf(m_out, "%s %s\n", Language().LoadString(stringId).c_str(),
                 Language().LoadString(YesCaption).c_str());
    return true;
}

void ConsoleHost::AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                             const std::string& param3) {
    std::fprintf(m_out, "%s\n",
                 Language().LoadStringParam(stringId, param1, param2, param3).c_str());
}

void ConsoleHost::ShowError(int stringId) {
    std::fprintf(m_out, "%s\n", Language().LoadString(stringId).c_str());
}
