#pragma once

#include <optional>
#include <ostream>
#include <string>

// The program's one command, for translators:
//
//     tellbrook --write-language-template FILE
//
// writes the English language template to FILE and ends the program without a window.
// Any other command line starts the windows as usual.

// The FILE the command names; an empty text when the command lacks it; nothing when the
// command line holds no such command. argv as main() receives it, before Qt takes its own
// options out.
std::optional<std::string> LanguageTemplateRequest(int argc, const char* const* argv);

// Carries the command out and returns the program's exit code: 0 when the whole template was
// written, else non-zero after saying why on errors.
int WriteLanguageTemplateCommand(const std::string& file, std::ostream& errors);
