#pragma once

// Texts about the state of the files of an image and what copying them out did, which both
// front ends show. The host turns the ids into words of the user's language.
namespace FileStateStringId {
constexpr int NotCopiedPlaceLost = 330;    // "Not copied: where the content of %1% lies is lost."
constexpr int FolderMetAgain = 331;        // "Copied once: the folder %1% is met again here ..."
constexpr int LinkInTarget = 332;          // "Not followed: the target has a link %1%; ... %2%."
constexpr int PlacesLost = 333;            // "%1% files were not copied, since where ... in %2%."
constexpr int SizeImpossible = 334;        // "%1% claims %2% bytes, more than its file system ..."
constexpr int Deleted = 350;               // "deleted"
constexpr int DeletedDamaged = 351;        // "deleted, damaged"
constexpr int DeletedNotRecoverable = 352; // "deleted, content not recoverable"
} // namespace FileStateStringId
