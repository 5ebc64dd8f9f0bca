#pragma once

#include "cli/CommandLine.h"

// tellbrook-cli --carve IMAGE [MAP] --to FOLDER: finds files by their content in the image
// and writes them into FOLDER (see carving/CarveFiles.h), with a progress line; Ctrl-C stops
// the search and keeps what it found. Messages go to standard error, the summary to standard
// output. Returns the exit status: 0 every file found is whole, 1 some lie across lost bytes
// or the search failed, 2 refused, 130 interrupted.
int CarveImageFiles(const CommandLine& line);
