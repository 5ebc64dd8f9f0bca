#pragma once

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
ReplaceResult ReplaceFileAtomically(const std::string& path, std::string_view content);
