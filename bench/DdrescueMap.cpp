#include "bench/DdrescueMap.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::optional<std::int64_t> Number(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int64_t> UnfinishedBytes(const std::string& mapfile) {
    std::ifstream in(mapfile);
    if (!in)
        return std::nullopt;
    std::int64_t unfinished = 0;
    bool statusLineSeen = false; // the first line that is not a comment: where ddrescue was
    bool blocksSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!statusLineSeen) {
            statusLineSeen = true;
            continue;
        }
        std::istringstream fields(line);
        std::string position;
        std::string size;
        std::string status;
        if (!(fields >> position >> size >> status) || !Number(position) || !Number(size) ||
            status.size() != 1)
            return std::nullopt;
        blocksSeen = true;
        if (status != "+")
            unfinished += *Number(size);
    }
    if (!blocksSeen)
        return std::nullopt;
    return unfinished;
}
