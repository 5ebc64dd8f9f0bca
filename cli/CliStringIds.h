#pragma once

// The texts of the terminal program, in the built-in table beside the windows' texts.
namespace CliStringId {
constexpr int ProgressPass = 170;       // "Pass %1%, %2% blocks: %3%"
constexpr int ProgressCopied = 171;     // "%1% copied, %2%/s, %3% failed"
constexpr int Interrupted = 172;        // "Interrupted: %1% bytes copied (%2%)."
constexpr int NoTerminalToAsk = 173;    // the overwrite question cannot be asked
constexpr int AnswerYesOrNo = 174;      // "Please answer %1% or %2%."
constexpr int UnknownOption = 175;      // "Unknown option."
constexpr int OptionNeedsValue = 176;   // "This option needs a value."
constexpr int OptionTakesNoValue = 177; // "This option takes no value."
constexpr int NotABlockSize = 178;      // "%1% is not a block size: ..."
constexpr int BlockSizeGrows = 179;     // "%1% is larger than the size before it; ..."
constexpr int MissingPaths = 180;       // "Name a source and a destination."
constexpr int ExtraArgument = 181;      // "Only one source and one destination can be named."
constexpr int UnknownLanguage = 182;    // "No such language. Available: %1%"
constexpr int LogCannotBeWritten = 183; // "The log file cannot be written."
constexpr int LogIsSourceOrDestination = 184;
constexpr int NotAnExistingChoice = 185; // "%1% is none of skip, keep-both, replace."
// Of the files of an image, listed and copied out.
constexpr int StateIntact = 216;        // "intact"
constexpr int StateDamaged = 217;       // "damaged"
constexpr int StateUnknown = 218;       // "unknown"
constexpr int FilesCopied = 223;        // "Copied %1% files (%2% bytes) into %3%."
constexpr int PartialRemoved = 224;     // "Stopped while %1% was copied: that file was removed."
constexpr int ExistingKept = 225;       // "Left as it was: %1% (the folder has it already)."
constexpr int DamagedCopied = 226;      // "%1% of them damaged: ... listed in %2%."
constexpr int Renamed = 231;            // "Renamed: %1% -> %2%"
constexpr int LinkNotCopied = 232;      // "Not copied: the link %1% points outside ..."
constexpr int NotReadable = 233;        // "Could not be read from the image: %1%"
constexpr int TargetUnwritable = 234;   // "The folder %1% cannot be written."
constexpr int NotInImage = 235;         // "Not found in the image: %1%"
constexpr int DamagedFilesHeader = 236; // the first line of DAMAGED-FILES.txt
constexpr int NoMapAllIntact = 237;     // "No rescue map was found (%1%): ..."
constexpr int CopyProgress = 238;       // "Copying: %1% of %2% files, %3% bytes"
constexpr int AdministratorHint = 259;  // "To open the drive as administrator, run ... sudo."
constexpr int StoppingAfterRead = 266;  // "Stopping: waiting for the drive to answer..."
constexpr int NotAnswering = 271;       // "Not answering for %1% s"
constexpr int NotSeconds = 278;         // "%1% is not a number of seconds."
constexpr int TimeLeft = 316;           // "%1% left"
constexpr int LookingForDamagedFiles = 328; // "Looking for the files that lost bytes..."
constexpr int SeeTheFiles = 329;            // "Its files: tellbrook-cli --files %1%"
// Of the progress window's details, for the progress line.
constexpr int WaitingForDrive = 137; // "Waiting for the drive: %1% s"
// Among the damaged-files texts, as it belongs to that command.
constexpr int ExtraDamagedFilesArgument = 169; // "Only one image and one map can be named."
} // namespace CliStringId
