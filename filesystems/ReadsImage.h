#pragma once

#include "engine/FileSystemGuide.h"
#include "filesystems/TskHandles.h"

// The source as an image The Sleuth Kit reads, every read going through reads. Null when the
// library cannot make one. reads must outlive the image.
TskImage OpenReadsImage(SourceReads& reads, unsigned int sectorSize);

// Drops what the library keeps of earlier reads, so that bytes a backup now stands in for are
// read again.
void ForgetReads(TSK_IMG_INFO& image);
