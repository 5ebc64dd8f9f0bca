/*
 * Expands percent-sign references in a text from left to right. Expand finds each pair of signs
 * and asks Variable for the name between them; ExpandEnvironment measures the result and copies it
 * out if it fits. Each call expands afresh, so a change of the environment between the measuring
 * call and the filling call can change the size.
 */
#include "platform/EnvironmentExpansion.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Folds ASCII letters only, whatever the C locale; other bytes must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a variable whose name matches without regard to case; a variable of
// exactly that spelling wins over the others.
std::optional<std::string_view> Variable(std::string_view name) {
    // "%%" encloses an empty name, so both signs stay in the text.
    if (name.empty()) {
        return std::nullopt;
    }
    if (const char* exact = std::getenv(std::string(name).c_str())) {
        return exact;
    }
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Requiring "=" right after the name keeps PATH from matching "PATHEXT=...".
        if (text.size() > name.size() && text[name.size()] == '=' &&
            std::ranges::equal(text.substr(0, name.size()), name,
                               [](char a, char b) { return Lower(a) == Lower(b); })) {
            // The view points into the environment itself: use it before a variable is set or
            // removed.
            return text.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

std::string Expand(std::string_view source) {
    std::string result;
    std::size_t position = 0;
    while (position < source.size()) {
        const std::size_t open = source.find('%', position);
        const std::size_t close =
            open == std::string_view::npos ? open : source.find('%', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        result.append(source.substr(position, open - position));
        if (const auto value = Variable(source.substr(open + 1, close - open - 1))) {
            result.append(*value);
            position = close + 1;
        } else {
            // An unknown name stays, and its closing sign may open the next reference.
            result.append(source.substr(open, close - open));
            // With "no" undefined, "%no%HOME%" copies "%no" and then reads "%HOME%" as a
            // reference.
            position = close;
        }
    }
    return result.append(source.substr(std::min(position, source.size())));
}

} // namespace

std::int64_t ExpandEnvironment(std::string_view source, std::span<char> buffer) {
    const std::string result = Expand(source);
    const auto needed = static_cast<std::int64_t>(result.size()) + 1;
    if (static_cast<std::int64_t>(buffer.size()) >= needed) {
        std::ranges::copy(result, buffer.begin());
        buffer[result.size()] = '\0';
    }
    return needed;
}
