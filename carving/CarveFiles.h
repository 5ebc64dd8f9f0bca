#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A file found by its content, as written into the target folder.
struct FoundFile {
    std::string path; // relative to the target folder, from "/"
    std::string type; // its kind as the carver named it (its extension: "jpg")
    std::int64_t size = 0;
    std::int64_t bytesLost = 0;  // bytes of it that lie where the rescue map has none
    std::vector<ByteRange> lost; // those, as positions within the file, written as zeros
};

// What a search for files by their content needs from the one who asked for it.
class CarveHost {
public:
    virtual ~CarveHost() = default;
    // Now and then while the image is read: sectors read of all, files found so far; false
    // stops the search (the files found until then are kept).
    virtual bool Progress(std::int64_t sectorsRead, std::int64_t sectorsTotal,
                          std::int64_t filesFound) = 0;
};

struct CarveOutcome {
    bool carverMissing = false;    // PhotoRec is not installed: nothing was done
    bool targetUnwritable = false; // the target (or a move into it) failed
    bool cancelled = false;
    int carverFailure = 0; // the exit status of a search that failed (-1: by a signal); 0 none
    std::vector<FoundFile> files;
    std::string reportPath; // DAMAGED-FILES.txt as written; empty when none was needed

    std::int64_t Damaged() const;
};

// Finds files by their content in a rescued image with PhotoRec (never on the drive): in the
// free space of each file system it holds, and in the whole of each volume where none is
// found. The files go into the folder at targetPath (made when missing; its parent must
// exist), into a folder of it for each volume where the image has several (PartitionFolder),
// under the carver's names (" (2)" where the folder has one already). A file lying across
// bytes the rescue lost (lost: the image ranges the rescue map does not hold) has those
// bytes written as zeros and is listed in DAMAGED-FILES.txt there, under reportHeader.
// PhotoRec's own work files are removed again; nothing is written outside the target.
CarveOutcome CarveFiles(const std::string& imagePath, std::span<const ByteRange> lost,
                        const std::string& targetPath, const std::string& reportHeader,
                        CarveHost& host);
