#pragma once

// The texts of a damaged-files check that both front ends show. The host turns the ids
// into words of the user's language; the list itself holds no text.
namespace DamageStringId {
constexpr int NoMap = 158;           // "No rescue map was found for this image (%1%). ..."
constexpr int MapNotFitting = 159;   // "The rescue map %1% does not fit this image. ..."
constexpr int ImageUnreadable = 160; // "The image %1% cannot be read."
constexpr int NoFileSystem = 161;    // "No file system was found in the image."
constexpr int NotSupported = 162;    // "This file system is not supported."
constexpr int NothingDamaged = 163;  // "No file lost bytes."
constexpr int MayBeIncomplete = 167; // the list may miss files that could not be named
constexpr int StoppedEarly = 168;    // the scan stopped before its end
constexpr int NeverTried = 203;      // "%1% bytes were never read: ..." (neverTried)
} // namespace DamageStringId
