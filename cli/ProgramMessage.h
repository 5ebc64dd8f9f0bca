#pragma once

#include <string>

// A message on standard error, in the form of command-line tools:
// "tellbrook-cli: text".
void PrintProgramMessage(const std::string& text);
