#pragma once

#include <cstdint>

class QListWidget;
class QString;

// Appends one line to a pass log. The selection follows new lines for as long as it is on
// the last line (an empty log counts as such); a line the user picked further up stays
// selected. When the log then holds more than maxLineCount lines, its first line goes (at
// most one per call), so 0 or less keeps the log empty.
void AppendLogLine(QListWidget& log, const QString& text, std::int32_t maxLineCount);
