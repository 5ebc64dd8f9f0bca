#pragma once

#include "filesystems/DamagedFilesFile.h"
#include "filesystems/ImageFiles.h"
#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What copying files out of an image needs from the one who asked for it.
class CopyOutHost {
public:
    enum class Existing { Replace, KeepBoth, Skip };

    virtual ~CopyOutHost() = default;
    // A name the target folder has already (path relative to it): what to do with it;
    // sameForAll set when every later one is to be done the same way.
    virtual Existing AskExisting(const std::string& path, bool& sameForAll) = 0;
    // After every piece written; false stops the copying.
    virtual bool Progress(std::int64_t bytesDone, std::int64_t bytesTotal, std::int64_t filesDone,
                          std::int64_t filesTotal) = 0;
};

// The folder of the target that the files of one volume of several go into: "partition-N",
// N its place among the image's volumes from 1, as the terminal program numbers paths.
inline std::string PartitionFolder(std::size_t volume) {
    return "partition-" + std::to_string(volume + 1);
}

// One folder or file to copy: "/" for a whole volume.
struct CopySelection {
    std::size_t volume = 0;
    std::string path;
    // A folder of the target it goes into, made when missing (one per partition, say);
    // empty: the target itself.
    std::string into;
    // Whether path names a deleted entry or one in use, where a folder has both of one name;
    // not set: the one in use where there is one.
    std::optional<bool> deleted = std::nullopt;
};

struct CopyOutOptions {
    // A damaged file's name gets DamagedMark(damagedWord) before its extension.
    bool markDamagedNames = false;
    // The first line of DAMAGED-FILES.txt, in the user's language.
    std::string reportHeader;
    // The deleted files of the folders copied are copied too; a deleted file or folder
    // selected itself is copied either way.
    bool withDeleted = false;
    // The state word of a damaged file, in the user's language.
    std::string damagedWord = "damaged";
};

// What marks a damaged file's name: " (damaged)", the word in the user's language.
inline std::string DamagedMark(const std::string& damagedWord) {
    return " (" + damagedWord + ")";
}

struct CopyOutOutcome {
    std::int64_t filesCopied = 0;
    std::int64_t bytesCopied = 0;
    std::vector<CopiedDamage> damaged;
    std::vector<std::pair<std::string, std::string>> renamed; // image path, path written
    std::vector<std::string> linksSkipped; // links pointing outside what was copied
    std::vector<std::string> skipped;      // names the target had already, left alone
    std::vector<std::string> failed;       // could not be read from the image
    std::vector<std::string> notFound;     // selections the image does not have
    // Files whose content's place on disk is lost (state unknown): nothing of theirs could be
    // told from another file's bytes, so none is written.
    std::vector<std::string> unknown;
    // Folders met a second time (a loop, a hard-linked folder): copied once, not again here.
    std::vector<std::string> foldersMetAgain;
    // A folder whose name the target has as a symbolic link: the link is not followed, the
    // folder is written beside it (path in the target of the link, of the folder written).
    std::vector<std::pair<std::string, std::string>> linksInTarget;
    bool targetUnwritable = false; // the target (or a write in it) failed: stopped
    bool cancelled = false;
    std::string removedPartial; // the file being written when it stopped, removed again
    std::string reportPath;     // DAMAGED-FILES.txt as written; empty when none was needed
};

// Copies the selected files and folders of the image into the folder at targetPath (made
// when missing; its parent must exist), with their names (changed where the target cannot
// hold them, see TargetNames), folder structure and modification times. Damaged files are
// written with their lost bytes as zeros and listed in DAMAGED-FILES.txt there, with the
// files not written because their place is unknown, renamed entries and folders met again;
// names there are written as DamageList.h escapes them. Symbolic links are written as links only
// when they point inside what is copied. Nothing is written outside the target folder, and
// no existing file is replaced unless the host says so.
CopyOutOutcome CopyFilesOut(ImageFiles& image, const std::vector<CopySelection>& selections,
                            const std::string& targetPath, const CopyOutOptions& options,
                            CopyOutHost& host);

// The entry at path ("/a/b") of a volume, deleted or not as asked (see CopySelection);
// nothing when the image has no such path. The root "/" is a folder of size 0.
std::optional<ImageEntry> FindEntry(ImageFiles& image, std::size_t volume, const std::string& path,
                                    std::optional<bool> deleted = std::nullopt);
