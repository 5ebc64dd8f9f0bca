#pragma once

#include <string>

// Replaces "%Tab%", "%CrLf%", "%1%", "%2%" and "%3%" in this order, each over the whole
// result of the step before, so a placeholder arriving in an earlier parameter is
// replaced by a later step while nothing arriving in Param3 is.
std::string ReplaceEscapesAndPlaceholders(std::string text, const std::string& Param1,
                                          const std::string& Param2, const std::string& Param3);
