#include "bench/PassLog.h"

#include "engine/StringIds.h"
#include "lang/BuiltInStrings.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// True when line is the text with some words in place of each "%N%".
bool Expands(std::string_view line, int textId) {
    const std::optional<std::string_view> text = BuiltInString(textId);
    if (!text)
        return false;
    // The words around the placeholders, in order.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t at = text->find('%'); at != std::string_view::npos;
         at = text->find('%', start)) {
        words.push_back(text->substr(start, at - start));
        const std::size_t close = text->find('%', at + 1);
        start = close == std::string_view::npos ? text->size() : close + 1;
    }
    words.push_back(text->substr(start));
    if (words.size() == 1)
        return line == *text;
    const std::string_view first = words.front();
    const std::string_view last = words.back();
    if (line.size() < first.size() + last.size() || !line.starts_with(first) ||
        !line.ends_with(last))
        return false;
    line = line.substr(first.size(), line.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        const std::size_t at = line.find(words[i]);
        if (at == std::string_view::npos)
            return false;
        line.remove_prefix(at + words[i].size());
    }
    return true;
}

constexpr struct {
    int textId;
    const char* kind;
} PassKinds[] = {
    {StringId::PassCopying, "copying"},
    {StringId::PassSweeping, "sweeping"},
    {StringId::PassTrimming, "trimming"},
    {StringId::PassScraping, "scraping"},
    {StringId::PassRetrying, "retrying"},
    {StringId::PassReadingSlowAreas, "slow areas"},
    {StringId::PassReadingStructures, "structures"},
};

} // namespace

std::vector<PassFailures> FailuresByPass(const std::string& path) {
    std::vector<PassFailures> passes;
    std::ifstream log(path);
    PassFailures pass;
    std::string line;
    while (std::getline(log, line)) {
        if (Expands(line, StringId::BlockReadError)) {
            ++pass.failedBlocks;
            continue;
        }
        if (Expands(line, StringId::PassSummary)) {
            if (pass.name.empty())
                pass.name = "pass " + std::to_string(passes.size() + 1);
            passes.push_back(pass);
            pass = {};
            continue;
        }
        for (const auto& kind : PassKinds) {
            if (Expands(line, kind.textId))
                pass.name = kind.kind;
        }
    }
    return passes;
}
