#include "carving/DfxmlReport.h"

#include <charconv>
#include <optional>

namespace {

// The text between <tag> and </tag> inside element; nothing when either is missing.
std::optional<std::string_view> Inner(std::string_view element, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = element.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = element.find(close, start + open.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    return element.substr(start + open.size(), end - start - open.size());
}

// The value of name='…' or name="…" in a tag's text.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        const bool wordStart = at == 0 || tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                               tag[at - 1] == '\n' || tag[at - 1] == '\r';
        const std::size_t equals = at + name.size();
        if (!wordStart || equals + 1 >= tag.size() || tag[equals] != '=')
            continue;
        const char quote = tag[equals + 1];
        if (quote != '\'' && quote != '"')
            continue;
        const std::size_t end = tag.find(quote, equals + 2);
        if (end == std::string_view::npos)
            return std::nullopt;
        return tag.substr(equals + 2, end - equals - 2);
    }
    return std::nullopt;
}

std::optional<std::int64_t> Number(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return value;
}

// XML's five named entities and numeric ones below 128; anything else stays as written.
std::string Unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == '&') {
            for (const auto& [entity, character] : kNamed)
                if (text.substr(at, entity.size()) == entity) {
                    out += character;
                    at += entity.size();
                    replaced = true;
                    break;
                }
            const std::size_t semicolon = text.find(';', at);
            if (!replaced && text.substr(at, 2) == "&#" && semicolon != std::string_view::npos) {
                int code = 0;
                const auto [end, error] =
                    std::from_chars(text.data() + at + 2, text.data() + semicolon, code);
                if (error == std::errc() && end == text.data() + semicolon && code > 0 &&
                    code < 128) {
                    out += static_cast<char>(code);
                    at = semicolon + 1;
                    replaced = true;
                }
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

std::optional<CarvedFile> FileOf(std::string_view element) {
    const auto name = Inner(element, "filename");
    const auto size = Number(Inner(element, "filesize"));
    const auto runs = Inner(element, "byte_runs");
    if (!name || name->empty() || !size || !runs)
        return std::nullopt;
    CarvedFile file{Unescaped(*name), *size, {}};
    for (std::size_t at = runs->find("<byte_run"); at != std::string_view::npos;
         at = runs->find("<byte_run", at + 1)) {
        const std::size_t end = runs->find('>', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view tag = runs->substr(at, end - at);
        const auto offset = Number(Attribute(tag, "offset"));
        const auto imageOffset = Number(Attribute(tag, "img_offset"));
        const auto length = Number(Attribute(tag, "len"));
        if (!offset || !imageOffset || !length)
            return std::nullopt;
        file.runs.push_back({*offset, *imageOffset, *length});
    }
    if (file.runs.empty())
        return std::nullopt;
    return file;
}

} // namespace

std::vector<CarvedFile> ReadDfxmlReport(std::string_view xml) {
    static constexpr std::string_view kOpen = "<fileobject>";
    static constexpr std::string_view kClose = "</fileobject>";
    std::vector<CarvedFile> files;
    for (std::size_t at = xml.find(kOpen); at != std::string_view::npos;) {
        const std::size_t end = xml.find(kClose, at);
        if (end == std::string_view::npos)
            break; // cut short here
        if (auto file = FileOf(xml.substr(at + kOpen.size(), end - at - kOpen.size())))
            files.push_back(std::move(*file));
        at = xml.find(kOpen, end);
    }
    return files;
}
