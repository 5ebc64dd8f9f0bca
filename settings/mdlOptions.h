#pragma once

#include <cstdint>
#include <string>

// Where the option set is kept; each field is a value of the same name.
inline constexpr char OptionsKey[] = "HKCU\\Software\\Orvin\\Tellbro\\Options";

// The program's only persistent state: one record for the whole run. The windows read and
// write its fields directly; it reaches the settings store only through SaveOptions.
struct OptionSet {
    std::int32_t LocaleID = 0;        // locale id of the selected language
    std::string FileFrom;             // last source path
    std::string FileTo;               // last destination path
    bool Details = false;             // the show-details switch; nothing else depends on it
    std::int32_t MaxListBoxCount = 0; // most lines the pass log keeps; set only in the store
    bool FlushingWrite = false;       // flush the destination after each write
    bool EmptyDestination = false;    // empty the destination before the copy starts
    bool RescueMap = false;           // keep a rescue map of each job and resume from it
    bool SkipDamaged = false;         // read the readable areas before the damaged ones
    bool FilesFirst = false;          // read the file systems' structures and files first
    bool FilesOnly = false;           // with FilesFirst: stop after the files
    std::int32_t GiveUpAfter = 0;     // seconds without a good read that end a job; 0: never
    std::int32_t OutageLimit = 0;     // seconds a drive that stopped answering is waited for;
                                      // 0: as long as it takes
};

OptionSet& Options();

// Every field to its default; the language is the user's own locale.
void SetDefaultOptions();

// Each stored value over its field, taken as stored (no range checks). A value that is
// missing or cannot be read, such as a path too long for a 4096-byte buffer, leaves its field
// as it was. Writes nothing.
void LoadOptions();

// Every field to the settings key, booleans as -1 and 0, in one replacement of the
// settings store: it holds the old set or the new one, never a mix.
void SaveOptions();
