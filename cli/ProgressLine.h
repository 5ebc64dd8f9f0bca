#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// One line on a terminal, rewritten in place: each new text goes over the old one after a
// carriage return, padded with blanks over whatever the old one showed beyond it. Plain
// text only, so it works on any terminal, even one without cursor control.
class ProgressLine {
public:
    // How often a line that changes is worth drawing again.
    static constexpr std::chrono::milliseconds RedrawInterval{100};

    // fd: the terminal; a negative fd shows nothing.
    explicit ProgressLine(int fd);

    bool Enabled() const { return m_fd >= 0; }

    // True when RedrawInterval has passed since the line was last drawn.
    bool Due() const;

    // Draws text, cut to the terminal's width so that it never wraps.
    void Show(const std::string& text);

    // Blanks the line and leaves the cursor at its start, for other output to follow.
    void Clear();

private:
    void Write(const std::string& bytes);
    std::size_t Columns() const;

    int m_fd;
    std::size_t m_shownWidth = 0;
    std::chrono::steady_clock::time_point m_lastShown;
};
