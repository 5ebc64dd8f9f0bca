#include "platform/ProfileReader.h"

#include "platform/Blanks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line longer than this keeps only its start: no real language file comes near it, and
// a file with no line breaks at all must not grow memory without bound.
constexpr std::size_t kLineLimit = 64 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view DropEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// At most bufferSize - 1 bytes, never ending inside a UTF-8 character.
std::string FitBuffer(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) {
        return {};
    }
    std::size_t length = std::min(text.size(), bufferSize - 1);
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    return std::string(text.substr(0, length));
}

// Walks the lines of one file and remembers the first value of the wanted key in the
// wanted section.
class ProfileScan {
public:
    ProfileScan(std::string_view section, std::string_view key) : m_section(section), m_key(key) {}

    // Returns true once the value is found.
    bool Line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = TrimBlanks(line);
        if (!line.empty() && line.front() == '[') {
            const std::string_view name = line.substr(1, line.find(']') - 1);
            m_inSection = EqualsNoCase(TrimBlanks(name), m_section);
            return false;
        }
        const std::size_t equals = line.find('=');
        if (!m_inSection || equals == std::string_view::npos ||
            !EqualsNoCase(TrimBlanks(line.substr(0, equals)), m_key)) {
            return false;
        }
        m_value = std::string(DropEnclosingQuotes(TrimBlanks(line.substr(equals + 1))));
        return true;
    }

    const std::optional<std::string>& Value() const { return m_value; }

private:
    std::string_view m_section;
    std::string_view m_key;
    bool m_inSection = false;
    std::optional<std::string> m_value;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::optional<std::string> FindValue(const std::string& section, const std::string& key,
                                     const std::string& fileName) {
    // Non-blocking so that a named pipe given as a language file cannot stall the program;
    // only regular files are read.
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    ProfileScan scan(section, key);
    std::string line;
    bool firstLine = true;
    const auto finishLine = [&] {
        std::string_view text = line;
        if (firstLine && text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3); // a byte order mark left by some editors
        }
        firstLine = false;
        const bool found = scan.Line(text);
        line.clear();
        return found;
    };
    std::array<char, kChunk> chunk{};
    for (;;) {
        const ssize_t count = ::read(file.Get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        for (std::string_view rest(chunk.data(), static_cast<std::size_t>(count)); !rest.empty();) {
            const std::size_t newline = rest.find('\n');
            const std::string_view piece = rest.substr(0, newline);
            line.append(piece.substr(0, kLineLimit - std::min(kLineLimit, line.size())));
            if (newline == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(newline + 1);
            if (finishLine()) {
                return scan.Value();
            }
        }
    }
    finishLine();
    return scan.Value();
}

} // namespace

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName,
                              std::size_t bufferSize) {
    const std::optional<std::string> value = FindValue(section, key, fileName);
    return FitBuffer(value ? *value : defaultValue, bufferSize);
}
