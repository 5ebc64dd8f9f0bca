#pragma once

// The texts the engine names. The host turns them into words of the user's language.
namespace StringId {
constexpr int PassSummary = 75;       // "Read %1% of %2% blocks (%3%)"
constexpr int FileDuplicated = 76;    // "File duplicated after %1% passes."
constexpr int BytesLost = 77;         // "%1% bytes could not be copied (%2%)."
constexpr int AbandonQuestion = 78;   // "Are you sure you want to abandon work?"
constexpr int OutOfMemory = 79;       // "Not enough memory to go on. ..."
constexpr int SourceGone = 88;        // "The source is no longer there. ..."
constexpr int DriveNotPermitted = 89; // "You may not read this drive. ..."
constexpr int SourceOpenError = 90;   // "Error opening source file."
constexpr int DestinationOpenError = 91;
constexpr int BlockReadError = 92;    // "Error reading block %1% at %2%."
constexpr int OverwriteQuestion = 93; // "Destination already exists. Do you wish to overwrite?"
constexpr int DestinationWriteError = 94;
constexpr int SameFileError = 95;
constexpr int NoBlockSizesError = 96;
constexpr int OnSourceDriveError = 97;     // "The destination lies on the source drive."
constexpr int SourceKindError = 98;        // "The source must be a file or a drive."
constexpr int DestinationKindError = 99;   // "The destination must be a file or a drive."
constexpr int MapResumed = 111;            // "Resuming: %1% bytes were copied before."
constexpr int MapNotFitting = 112;         // "The rescue map does not fit this source; ..."
constexpr int MapNotSaved = 113;           // "The rescue map could not be saved."
constexpr int MapLocation = 114;           // "Rescue map: %1%"
constexpr int PassCopying = 121;           // "Pass %1%: copying, skipping ahead after read errors"
constexpr int PassSweeping = 122;          // "Pass %1%: reading the skipped areas"
constexpr int PassTrimming = 123;          // "Pass %1%: trimming damaged areas from their edges"
constexpr int PassScraping = 124;          // "Pass %1%: scraping damaged areas"
constexpr int PassRetrying = 125;          // "Pass %1%: retrying bad sectors"
constexpr int PassReadingSlowAreas = 126;  // "Pass %1%: reading the slow areas"
constexpr int SlowAreasSkipped = 127;      // "Slow areas skipped, read after the rest: %1%"
constexpr int PassReadingStructures = 191; // "Pass %1%: reading the partition table and the ..."
constexpr int FilesFirstFiles = 192;       // "The files take %1% bytes: they are read first."
constexpr int FilesFirstRest = 193;        // "Reading the rest of the source."
constexpr int FilesOnlyStopped = 202;      // "Stopped after the files: %1% bytes of the ..."
constexpr int WaitingToRead = 253;         // "Waiting for permission to read %1%..."
constexpr int WaitingToWrite = 254;        // "Waiting for permission to write %1%..."
constexpr int PasswordNotAccepted = 255;   // "The administrator's password was not accepted: ..."
constexpr int DriveNotWritable = 256;      // "You may not write this drive. ..."
constexpr int DiskServiceMissing = 257;    // "The disk service (UDisks2) is not available ..."
constexpr int NoOneToAskPassword = 258;    // "No one could be asked for the administrator's ..."
} // namespace StringId
