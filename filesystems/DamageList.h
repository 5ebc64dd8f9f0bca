#pragma once

#include "filesystems/DamageReport.h"

#include <string>

// The damaged-files list as plain text, one tab-separated line per entry, that scripts can
// read in any language:
//
//     BYTES_LOST <tab> SIZE <tab> PLACE
//
// first every damaged file, then every structure hit. A number that is not known is "?".
// A file's PLACE is its path; a structure's is a kind word, a blank, then its path or the
// byte offset of its blocks in the image:
//
//     folder /photos   system-file /$MFT   tables 66560   partition-table 0
//
// On an image with a partition table every path begins with the partition's number in
// the table's order and a colon ("2:/photos/a.jpg"). In paths a backslash is written "\\",
// a tab "\t", a line end "\n" and any other control character "\xNN", so that no name can
// break a line or reach the terminal as a control sequence.

// The entry's path as the list writes it (empty for blocks and tables).
std::string EntryPath(const DamageReport& report, const DamagedEntry& entry);

// The whole list, each line ending in a line feed; empty when nothing was hit.
std::string DamageListText(const DamageReport& report);
