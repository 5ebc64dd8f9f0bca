#pragma once

#include <string>

enum class TerminalAnswer { Yes, No, Interrupted };

// Asks question on standard error and reads the answer from standard input, a terminal:
// the yes or no word, or its first letter, in any case. Anything else asks again; the end
// of input is No; Ctrl-C while it waits is Interrupted.
TerminalAnswer AskOnTerminal(const std::string& question, const std::string& yes,
                             const std::string& no);
