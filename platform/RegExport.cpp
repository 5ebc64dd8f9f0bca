#include "platform/RegExport.h"

#include "platform/Registry.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

namespace {

constexpr std::string_view UserRoot = "HKEY_CURRENT_USER";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr char HexDigits[] = "0123456789abcdef";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!EqualsNoCase(text.substr(0, prefix.size()), prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Only \\ and \" are escapes; any other backslash stands for itself, so a path typed by
// hand with single backslashes still reads as typed.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string result;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        result += text[i];
    }
    return std::nullopt;
}

// One to eight hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view text) {
    std::uint32_t number = 0;
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// "" or comma-separated bytes of one or two hex digits.
std::optional<std::vector<std::byte>> ParseHexBytes(std::string_view text) {
    std::vector<std::byte> bytes;
    text = Trim(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        const auto number = item.size() <= 2 ? ParseHexNumber(item) : std::nullopt;
        if (!number)
            return std::nullopt;
        bytes.push_back(static_cast<std::byte>(*number));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (Trim(text).empty())
            return std::nullopt;
    }
    return bytes;
}

std::optional<RegistryValue> ParseData(std::string_view text) {
    if (!text.empty() && text.front() == '"') {
        const auto quoted = TakeQuoted(text);
        if (!quoted || !Trim(text).empty())
            return std::nullopt;
        RegistryValue value{RegistryType::String, {}};
        for (const char c : *quoted)
            value.data.push_back(static_cast<std::byte>(c));
        value.data.push_back(std::byte{0});
        return value;
    }
    if (TakePrefix(text, "dword:")) {
        const auto number = ParseHexNumber(text);
        if (!number)
            return std::nullopt;
        RegistryValue value{RegistryType::DWord, {}};
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<std::byte>(*number >> shift));
        return value;
    }
    std::optional<std::uint32_t> type;
    if (TakePrefix(text, "hex:")) {
        type = RegistryType::Binary;
    } else if (TakePrefix(text, "hex(")) {
        const std::size_t close = text.find("):");
        if (close == std::string_view::npos)
            return std::nullopt;
        type = ParseHexNumber(text.substr(0, close));
        text.remove_prefix(close + 2);
    }
    if (!type)
        return std::nullopt;
    auto bytes = ParseHexBytes(text);
    if (!bytes)
        return std::nullopt;
    return RegistryValue{*type, std::move(*bytes)};
}

// A hex list that goes on in the next line ends in ",\".
bool ContinuesOnNextLine(std::string_view line) {
    return line.size() >= 2 && line.back() == '\\' &&
           Trim(line.substr(0, line.size() - 1)).ends_with(',');
}

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF. A text editor
// keeps such text as it is; other bytes it might replace when the user saves the file.
bool IsValidUtf8(std::span<const std::byte> bytes) {
    constexpr std::uint32_t LeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    constexpr std::uint32_t Least[] = {0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint32_t>(bytes[i]);
        const std::size_t extra = lead < 0x80             ? 0
                                  : (lead & 0xE0) == 0xC0 ? 1
                                  : (lead & 0xF0) == 0xE0 ? 2
                                  : (lead & 0xF8) == 0xF0 ? 3
                                                          : 4;
        if (extra > 3 || bytes.size() - i - 1 < extra)
            return false;
        std::uint32_t code = lead & LeadBits[extra];
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint32_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < Least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A text that can stand between quotes on one line and read back as the same bytes.
bool IsPlainText(const RegistryValue& value) {
    const auto& data = value.data;
    if (value.type != RegistryType::String || data.empty() || data.back() != std::byte{0})
        return false;
    const std::size_t length = data.size() - 1;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned>(data[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return IsValidUtf8(std::span(data).first(length));
}

std::string Quote(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + '"';
}

std::string HexNumber(std::uint32_t number, std::size_t minimumDigits) {
    char digits[8];
    const std::string text(digits,
                           std::to_chars(std::begin(digits), std::end(digits), number, 16).ptr);
    return std::string(minimumDigits > text.size() ? minimumDigits - text.size() : 0, '0') + text;
}

std::string DataText(const RegistryValue& value) {
    const auto& data = value.data;
    if (IsPlainText(value))
        return Quote(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
    if (value.type == RegistryType::DWord && data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number << 8 | static_cast<std::uint32_t>(data[static_cast<std::size_t>(i)]);
        return "dword:" + HexNumber(number, 8);
    }
    std::string text =
        value.type == RegistryType::Binary ? "hex:" : "hex(" + HexNumber(value.type, 1) + "):";
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned>(data[i]);
        if (i > 0)
            text += ',';
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 0xF];
    }
    return text;
}

} // namespace

std::string RegExportSectionLine(std::string_view path) {
    std::string line = "[" + std::string(UserRoot);
    if (!path.empty())
        line += "\\" + std::string(path);
    return line + "]";
}

std::string RegExportValueLine(std::string_view name, const RegistryValue& value) {
    return (name.empty() ? std::string("@") : Quote(name)) + "=" + DataText(value);
}

std::string WriteRegExport(const RegistryTree& tree) {
    std::string text = "REGEDIT4\n";
    for (const auto& [path, values] : tree.AllKeys()) {
        text += "\n" + RegExportSectionLine(path) + "\n";
        for (const auto& [name, value] : values)
            text += RegExportValueLine(name, value) + "\n";
    }
    return text;
}

void RegExportReader::Feed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        const std::size_t room = MaxRegExportLine - m_physical.size();
        m_physical.append(piece.substr(0, room));
        m_overlong = m_overlong || piece.size() > room;
        if (end == std::string_view::npos)
            return;
        EndPhysicalLine();
        text.remove_prefix(end + 1);
    }
}

RegistryTree RegExportReader::Finish() {
    if (!m_physical.empty() || m_overlong)
        EndPhysicalLine();
    return std::move(m_tree);
}

void RegExportReader::EndPhysicalLine() {
    std::string_view line = m_physical;
    if (m_atStart && line.starts_with(ByteOrderMark))
        line.remove_prefix(ByteOrderMark.size());
    m_atStart = false;
    line = Trim(line);

    // A section header is never part of a value, whatever the line before it ends with: the
    // value that line left unfinished is lost, lest the values of the next key land in this
    // one.
    const bool opensSection = line.starts_with('[');
    if (opensSection)
        m_continuing = false;
    if (!m_continuing)
        m_logical.clear();
    m_logical += line;
    m_continuing = false;
    if (m_overlong || m_logical.size() > MaxRegExportLine) {
        // Too long to hold: the line is lost, and so is the section it may have opened,
        // lest its values land in the section before it.
        if (opensSection)
            m_inSection = false;
    } else if (ContinuesOnNextLine(m_logical)) {
        m_logical.pop_back();
        m_continuing = true;
    } else {
        TakeLine(m_logical);
    }
    m_physical.clear();
    m_overlong = false;
}

void RegExportReader::TakeLine(std::string_view line) {
    if (line.empty() || line.front() == ';')
        return;
    if (line.front() == '[') {
        TakeSection(line);
        return;
    }
    if (!m_inSection)
        return;
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (auto quoted = TakeQuoted(line)) {
        name = std::move(*quoted);
    } else {
        return;
    }
    line = Trim(line);
    if (!IsValidValueName(name) || !line.starts_with('='))
        return;
    if (auto value = ParseData(Trim(line.substr(1))))
        m_tree.SetValue(m_section, name, std::move(*value));
}

void RegExportReader::TakeSection(std::string_view line) {
    m_inSection = false;
    if (!line.ends_with(']'))
        return;
    line = line.substr(1, line.size() - 2);
    if (!TakePrefix(line, UserRoot) || (!line.empty() && !TakePrefix(line, "\\")) ||
        !IsValidKeyPath(line))
        return;
    m_section = std::string(line);
    m_inSection = true;
    m_tree.AddKey(m_section);
}
