#include "lang/TextExpansion.h"

#include <string_view>

namespace {

// Every occurrence, left to right, without rescanning what was put in.
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t hit = text.find(from); hit != std::string::npos;
         hit = text.find(from, start)) {
        result.append(text, start, hit - start).append(to);
        start = hit + from.size();
    }
    return result.append(text, start);
}

} // namespace

std::string ReplaceEscapesAndPlaceholders(std::string text, const std::string& Param1,
                                          const std::string& Param2, const std::string& Param3) {
    if (text.find('%') == std::string::npos) {
        return text;
    }
    text = ReplaceAll(text, "%Tab%", "\t");
    text = ReplaceAll(text, "%CrLf%", "\r\n");
    text = ReplaceAll(text, "%1%", Param1);
    text = ReplaceAll(text, "%2%", Param2);
    return ReplaceAll(text, "%3%", Param3);
}
