#pragma once

// Texts about finding files by their content, which both front ends show. The host turns the
// ids into words of the user's language.
namespace CarvingStringId {
constexpr int FindCommand = 354;    // "Find files by their c&ontent..."
constexpr int FoundByContent = 355; // "Found by content"
constexpr int Progress = 356;       // "Looking for files ...: %1% of %2% sectors read, %3% ..."
constexpr int CarverMissing = 357;  // "PhotoRec, which finds files by their content, is not ..."
constexpr int FilesFound = 358;     // "%1% files were found by their content and written to %2%."
constexpr int FoundDamaged = 359;   // "%1% of them lie across bytes that were not rescued: ..."
constexpr int CarverFailed = 360;   // "PhotoRec could not search the image (exit status %1%); ..."
constexpr int Stopped = 361;        // "Stopped: the files found until then are kept."
} // namespace CarvingStringId
