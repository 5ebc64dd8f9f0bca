#include "cli/ProgressLine.h"

#include "platform/FileDescriptor.h"

#include <sys/ioctl.h>

namespace {

// Characters of UTF-8 text; every shipped language's letters take one column each.
std::size_t Width(const std::string& text) {
    std::size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// The longest start of text that fits in columns characters, never cutting a character.
std::string Cut(const std::string& text, std::size_t columns) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (++width > columns)
            return text.substr(0, at);
    }
    return text;
}

} // namespace

ProgressLine::ProgressLine(int fd) : m_fd(fd) {}

bool ProgressLine::Due() const {
    return Enabled() && std::chrono::steady_clock::now() - m_lastShown >= RedrawInterval;
}

void ProgressLine::Show(const std::string& text) {
    if (!Enabled())
        return;
    // The last column stays free: a character there makes some terminals wrap at once.
    const std::string line = Cut(text, Columns() - 1);
    const std::size_t width = Width(line);
    Write("\r" + line + std::string(m_shownWidth > width ? m_shownWidth - width : 0, ' ') +
          (m_shownWidth > width ? "\r" + line : ""));
    m_shownWidth = width;
    m_lastShown = std::chrono::steady_clock::now();
}

void ProgressLine::Clear() {
    if (!Enabled() || m_shownWidth == 0)
        return;
    // The whole width, so that an echoed ^C beyond the text goes too.
    Write("\r" + std::string(Columns() - 1, ' ') + "\r");
    m_shownWidth = 0;
}

void ProgressLine::Write(const std::string& bytes) {
    // A terminal that went away must not stop the job; the line is only for show.
    WriteAll(m_fd, bytes);
}

std::size_t ProgressLine::Columns() const {
    winsize size{};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col;
    return 80;
}
