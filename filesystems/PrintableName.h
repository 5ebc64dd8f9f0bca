#pragma once

#include <string>
#include <string_view>

// A name as every list and message here writes it, so that no name can break a line or reach
// a terminal as a control sequence: a backslash is written "\\", a tab "\t", a line end
// "\n" and any other control character (bytes 1 to 31 and 127) "\xNN".
std::string PrintableName(std::string_view name);
