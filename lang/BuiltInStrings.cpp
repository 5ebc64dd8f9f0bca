#include "lang/BuiltInStrings.h"

#include "WebAddress.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Entry = std::pair<std::int32_t, std::string_view>;

// Ordered by id so a lookup is a binary search; the size follows the entries.
constexpr auto kTable = std::to_array<Entry>({
    {0, "1033: English, En"},
    {1, "OK"},
    {2, "Cancel"},
    {6, "Yes"},
    {7, "No"},
    {8, "Close"},
    {10, "&File"},
    {11, "&Open..."},
    {12, "Save &As..."},
    {13, "&Process..."},
    {14, "E&xit"},
    {20, "&Tools"},
    {21, "&Language..."},
    {22, "&Options..."},
    {30, "&Help"},
    {31, "&About..."},
    {41, "Add %1%"},
    {42, "&Clear"},
    {50, "&From:"},
    {51, "&To:"},
    {52, "&Block sizes"},
    {53, "&Process..."},
    {60, "Language..."},
    {70, "Process..."},
    {71, "Pass:"},
    {72, "Block size:"},
    {73, "Processed:"},
    {74, "Read errors:"},
    {75, "Read %1% of %2% blocks (%3%)"},
    {76, "File duplicated after %1% passes."},
    {77, "%1% bytes could not be copied (%2%)."},
    {78, "Are you sure you want to abandon work?"},
    {79, "Not enough memory to go on. What was copied so far is kept."},
    {80, "About..."},
    {81, "Author:"},
    {82, "E-mail:"},
    {83, "URL:"},
    {84, TELLBROOK_WEB_ADDRESS},
    {88, "The source is no longer there. What was copied so far is kept."},
    {89, "You may not read this drive. Add your user to the group that owns it (often disk, or "
         "cdrom for discs), or start Tellbrook as administrator."},
    {90, "Error opening source file."},
    {91, "Error opening destination file."},
    {92, "Error reading block %1% at %2%."},
    {93, "Destination already exists. Do you wish to overwrite?"},
    {94, "Error writing destination file."},
    {95, "Source and destination are the same file."},
    {96, "The list of block sizes is empty."},
    {97, "The destination lies on the source drive."},
    {98, "The source must be a file or a drive."},
    {99, "The destination must be a file or a drive."},
    {100, "Options..."},
    {101, "Show &details"},
    {102, "&Flush destination after write"},
    {103, "&Empty destination before start"},
    {110, "Keep a rescue &map"},
    {111, "Resuming: %1% bytes were copied before."},
    {112, "The rescue map does not fit this source; it was started afresh."},
    {113, "The rescue map could not be saved."},
    {114, "Rescue map: %1%"},
    {120, "S&kip damaged areas first"},
    {121, "Pass %1%: copying, skipping ahead after read errors"},
    {122, "Pass %1%: reading the skipped areas"},
    {123, "Pass %1%: trimming damaged areas from their edges"},
    {124, "Pass %1%: scraping damaged areas"},
    {125, "Pass %1%: retrying bad sectors"},
    {126, "Pass %1%: reading the slow areas"},
    {127, "Slow areas skipped, to be read after the rest: %1%"},
    {130, "Copied:"},
    {131, "%1% of %2%"},
    {132, "Rate:"},
    {133, "%1%/s"},
    {134, "Time left:"},
    {135, "unknown"},
    {136, "Unreadable:"},
    {137, "Waiting for the drive: %1% s"},
    {138, "Copied"},
    {139, "Failed"},
    {140, "Not tried"},
    {141, "Being read"},
    {142, "Map of the source"},
    {143, "%1% copied, %2% failed"},
    {144, "B kB MB GB TB PB EB"},
    {145, "The copy has ended."},
    {146, "Slow areas:"},
    {150, "&Damaged files..."},
    {151, "Damaged files"},
    {152, "Path"},
    {153, "Size"},
    {154, "Bytes lost"},
    {155, "&Copy"},
    {156, "&Save as..."},
    {157, "%1% > %2% names the files that lost bytes."},
    {158, "No rescue map was found for this image (%1%), so what was lost is not known."},
    {159, "The rescue map %1% does not fit this image: it is damaged, or it belongs to a source of "
          "another size."},
    {160, "The image %1% cannot be read."},
    {161, "No file system was found in the image."},
    {162, "This file system is not supported."},
    {163, "No file lost bytes."},
    {164, "File-system structure"},
    {165, "File-system tables at byte %1%"},
    {166, "Partition table at byte %1%"},
    {167, "The list may be incomplete: files in a damaged folder or file system, or only on a "
          "disc's UDF side, cannot be named."},
    {168, "The list is incomplete: the search stopped early (cancelled, too many files, or too "
          "little memory)."},
    {169, "Only one image and one map can be named."},
    {170, "Pass %1%, %2% blocks: %3%"},
    {171, "%1% copied, %2%/s, %3% failed"},
    {172, "Interrupted: %1% bytes copied (%2%)."},
    {173, "The destination already exists, and without a terminal no one can be asked. Add --yes "
          "to replace it."},
    {174, "Please answer %1% or %2%."},
    {175, "Unknown option."},
    {176, "This option needs a value."},
    {177, "This option takes no value."},
    {178,
     "Block size %1% is not a whole number of bytes from 1 to 2147483647 (K = 1024, M = 1048576)."},
    {179, "Block size %1% is larger than the one before it; list the sizes from the largest down."},
    {180, "Name a source and a destination."},
    {181, "Only one source and one destination can be named."},
    {182, "No such language. Available: %1%"},
    {183, "The log file cannot be written."},
    {184, "The log file must be neither the source nor the destination."},
    {190, "Read the &files first"},
    {191, "Pass %1%: reading the partition table and the file systems' structures"},
    {192, "The files take %1% bytes: they are read first."},
    {193, "Reading the rest of the source."},
    {194, "Partition %1% (from byte %2%): file system %3%, its files read first."},
    {195, "Partition %1% (from byte %2%): no file system known here, read with the rest."},
    {196, "Partition %1% (from byte %2%): file system %3% cannot be read, read with the rest."},
    {197, "The source: file system %3%, its files read first."},
    {198, "The source: no file system known here, read as a whole."},
    {199, "The source: file system %3% cannot be read, read as a whole."},
    {200, "Files:"},
    {201, "&Stop after the files"},
    {202, "Stopped after the files: %1% bytes of the rest were not read."},
    {203, "%1% bytes were never read: the rescue stopped before them (after the files, say). "
          "Files there count as damaged until a later job reads them."},
    {240, "&Drive..."},
    {241, "Dri&ve..."},
    {242, "Choose a drive"},
    {243, "Drive"},
    {244, "Size"},
    {245, "Kind"},
    {246, "Device"},
    {247, "Disc"},
    {248, "Removable"},
    {249, "Internal"},
    {250, "Loop device"},
    {251, "Partition %1%"},
    {252, "UDisks2 is not available, so drives cannot be listed by name. Type the drive's path, "
          "or choose its device node with the Open dialog."},
    {253, "Waiting for permission to read %1%..."},
    {254, "Waiting for permission to write %1%..."},
    {255, "The administrator's password was not accepted: permission to open the drive was "
          "refused."},
    {256, "You may not write this drive. Add your user to the group that owns it (often disk), "
          "or start Tellbrook as administrator."},
    {257, "The disk service (UDisks2) is not available to ask for permission."},
    {258, "No one could be asked for the administrator's password: no polkit agent runs for this "
          "program."},
    {259, "To open the drive as administrator, run tellbrook-cli in a terminal, where polkit can "
          "ask for the password, or start it with sudo."},
});

static_assert(std::ranges::is_sorted(kTable, {}, &Entry::first));

} // namespace

std::optional<std::string_view> BuiltInString(std::int32_t id) {
    const auto* it =
        std::ranges::lower_bound(kTable, id, {}, [](const auto& e) { return e.first; });
    if (it == kTable.end() || it->first != id) {
        return std::nullopt;
    }
    return it->second;
}
