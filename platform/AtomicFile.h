#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ReplaceResult {
    Replaced,     // path now holds content, on disk
    CannotCreate, // no temporary file could be made beside path (no access, no folder)
    WriteFailed,  // writing, flushing or renaming failed; path is as it was
};

// Replaces the file at path by content in one step: content goes to a fresh file in the same
// folder, is flushed to disk and renamed over path, and the folder is flushed so that the
// rename lasts too. A crash at any moment leaves the old file or the new one, never a mix.
// The new file keeps the old one's mode; a file that did not exist is made with mode 0600.
// When path is a symbolic link (or a chain of them), the file it ends at is replaced so, and
// the link stays as it is; a link whose target is missing gets that target made.
ReplaceResult ReplaceFileAtomically(const std::string& path, std::string_view content);

// The file a chain of symbolic links ends at (path itself when it is no link), whether or
// not that file exists yet; relative links count from the folder of the link. Nothing when
// the chain loops or cannot be read.
std::optional<std::string> FinalLinkTarget(std::string path);
