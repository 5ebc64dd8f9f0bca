#include "carving/PhotoRecProgress.h"

#include <charconv>

namespace {

constexpr std::string_view kReading = "Reading sector";
constexpr std::size_t kTailKept = 256;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number at text[at...] after spaces; at moves past it.
bool NumberAt(std::string_view text, std::size_t& at, std::int64_t& value) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at > start &&
           std::from_chars(text.data() + start, text.data() + at, value).ec == std::errc();
}

} // namespace

void PhotoRecProgressReader::Add(std::string_view output) {
    m_tail += output;
    std::string_view text(m_tail);
    for (std::size_t at = text.find(kReading); at != std::string_view::npos;
         at = text.find(kReading, at + 1)) {
        // "Reading sector N/M, K files found"; pass 0 counts headers, not files.
        std::size_t position = at + kReading.size();
        std::int64_t read = 0;
        std::int64_t total = 0;
        std::int64_t found = 0;
        if (!NumberAt(text, position, read) || position >= text.size() || text[position] != '/')
            continue;
        ++position;
        if (!NumberAt(text, position, total) || text.substr(position, 1) != ",")
            continue;
        ++position;
        if (!NumberAt(text, position, found))
            continue;
        m_now.sectorsRead = read;
        if (text.substr(position, 6) == " files" || text.substr(position, 5) == " file")
            m_now.filesFound = found;
    }
    if (m_tail.size() > kTailKept)
        m_tail.erase(0, m_tail.size() - kTailKept);
}
