#pragma once

// What the program's exit status tells a script.
namespace ExitStatus {
constexpr int Success = 0;       // every byte was copied (or the help or version was shown)
constexpr int BytesLost = 1;     // the job ran to its end, some bytes could not be copied
constexpr int Failed = 2;        // refused or failed: arguments, source, destination, writes
constexpr int Interrupted = 130; // Ctrl-C, SIGTERM or SIGHUP stopped the job
// --damaged-files: 0 no file is damaged, 2 no list could be made, and
constexpr int FilesDamaged = 1; // files are damaged, or the list is incomplete
} // namespace ExitStatus
