#pragma once

#include "rescuemap/ByteRange.h"

#include <span>
#include <string>
#include <vector>

class TargetFolder;

// DAMAGED-FILES.txt, written into a folder that files of a rescued image were written to:
// what each file written with lost bytes lost, for both copying out and carving.

inline constexpr const char* DamagedFilesName = "DAMAGED-FILES.txt";

// A file written with bytes that were not rescued.
struct CopiedDamage {
    std::string path; // relative to the target folder, from "/"
    std::int64_t bytesLost = 0;
    std::vector<ByteRange> lost; // positions within the file, written as zeros
};

// A line per file: its path (escaped as DamageList.h escapes names), the bytes it lost and
// the lost ranges within it as start+length, separated by tabs.
std::string DamagedFileLines(std::span<const CopiedDamage> damaged);

// Writes text as DAMAGED-FILES.txt in target, or as "DAMAGED-FILES (2).txt" beside an older
// one; the name written, empty when it could not be written.
std::string WriteDamagedFilesFile(TargetFolder& target, const std::string& text);
