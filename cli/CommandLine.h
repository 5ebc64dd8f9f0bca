#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the user asked for on the command line.
struct CommandLine {
    std::string source;
    std::string destination;
    std::vector<std::int32_t> blockSizes;
    bool keepDestination = false; // the destination's old bytes stay where nothing is copied
    bool fresh = false;           // start afresh even where the rescue map of a stopped run fits
    std::string mapPath;          // where the rescue map is kept; empty: beside the destination
    bool flushingWrite = false;   // the destination is flushed after every write
    bool noMap = false;           // no rescue map is read or written
    bool skipDamaged = false;     // readable areas first, damaged ones from their edges inwards
    bool plainPasses = false;     // every pass reads all that is not copied, in file order
    bool filesFirst = false;      // the file systems' structures, then their files, then the rest
    bool filesOnly = false;       // files first, and the rest left unread
    std::int64_t outageLimit = 0; // seconds a drive that stopped answering is waited for; 0: no end
    std::int64_t giveUpAfter = 0; // seconds without a good read that end the job; 0: never
    bool assumeYes = false;       // an existing destination is replaced without asking
    bool quiet = false;           // neither the progress line nor the log lines
    std::string language;         // locale id or name; empty: the stored choice
    std::string logPath;          // where the log lines go as well; empty: nowhere
    // --damaged-files: list the files of this image that lost bytes, by the rescue map
    // damagedMap (empty: the one kept for the image), instead of copying.
    bool damagedFiles = false;
    std::string damagedImage;
    std::string damagedMap;
    // --files IMAGE [MAP]: list every file of the image with its state by the rescue map
    // filesMap (empty: the one kept for the image). --copy-files IMAGE [MAP] --to FOLDER
    // [PATH...]: copy the files at the paths (all when none) into FOLDER.
    bool listFiles = false;
    bool copyFiles = false;
    // --carve IMAGE [MAP] --to FOLDER: find files by their content in the image and write them
    // into FOLDER, marked where they lost bytes by the rescue map.
    bool carve = false;
    std::string filesImage;
    std::string filesMap;
    std::string copyTarget;
    std::vector<std::string> copyPaths;
    std::string existing = "skip"; // a name the target has already: skip, keep-both, replace
    bool markDamaged = false;      // damaged files' names get " (damaged)"
    bool withDeleted = false;      // the deleted files of the folders copied are copied too
    bool help = false;
    bool version = false;
};

// What is wrong with an argument: the argument as typed, and a message by string id with
// its %1%.
struct ArgumentError {
    std::string argument;
    int stringId;
    std::string param;
};

// Options and operands may come in any order; "--" ends the options. Options take their
// value as the next argument or after "=" (long) or attached (short: -s32K,512).
std::variant<CommandLine, ArgumentError>
ParseCommandLine(const std::vector<std::string>& arguments);

// "Usage: tellbrook-cli SOURCE DESTINATION [options]", then the damaged-files form.
std::string UsageLine();

// The usage line, what the program does, every option and the exit codes, in English.
std::string HelpText();
