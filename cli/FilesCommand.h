#pragma once

#include "cli/CommandLine.h"

// tellbrook-cli --files IMAGE [MAP]: prints every file of the image's file systems, one line
// each: its state by the rescue map (intact, damaged, unknown), its size in bytes ("-" for a
// folder) and its path (a folder's ending in "/"; "N:" before it names partition N where
// the image has several), separated by tabs.
int ListImageFiles(const CommandLine& line);

// tellbrook-cli --copy-files IMAGE [MAP] --to FOLDER [PATH...]: copies the files and folders
// at the paths (all of them when none is named) into FOLDER; see filesystems/CopyFilesOut.h.
// Messages go to standard error, the summary to standard output.
//
// Both return the exit status: 0 every file intact, 1 some damaged or unreadable, 2 refused
// or failed, 130 interrupted.
int CopyImageFiles(const CommandLine& line);
