#pragma once

// The texts the engine names. The host turns them into words of the user's language.
namespace StringId {
constexpr int PassSummary = 75;     // "Read %1% of %2% blocks (%3%)"
constexpr int FileDuplicated = 76;  // "File duplicated after %1% passes."
constexpr int BytesLost = 77;       // "%1% bytes could not be copied (%2%)."
constexpr int AbandonQuestion = 78; // "Are you sure you want to abandon work?"
constexpr int SourceOpenError = 90; // "Error opening source file."
constexpr int DestinationOpenError = 91;
constexpr int BlockReadError = 92;    // "Error reading block %1% at %2%."
constexpr int OverwriteQuestion = 93; // "Destination already exists. Do you wish to overwrite?"
constexpr int DestinationWriteError = 94;
constexpr int SameFileError = 95;
constexpr int NoBlockSizesError = 96;
} // namespace StringId
