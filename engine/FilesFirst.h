#pragma once

#include "engine/FileSystemGuide.h"
#include "engine/PassDriver.h"
#include "engine/PhaseOrder.h"

#include <cstdint>

// The passes of a job that gets the files out before the rest of the source, for a source
// that holds a partition table or a file system:
//
//   1. Reading the structures: the guide reads the partition table and each file system's
//      own tables through the job, as it needs them; every block it reads is rescued on the
//      way. It names where the files lie, and what it could not read (that part is then read
//      with the rest).
//   2. The files: the skipping rescue (SkippingRescue) over the ranges that hold them alone:
//      their good data first, then their damaged areas from the edges in.
//   3. The rest: the skipping rescue over whatever is left, the free space above all; unless
//      the job was told to stop after the files, when it ends with the files' ranges still
//      its domain, so that only their bytes count as lost, and the rest stays not tried.
//
// It ends where the skipping rescue ends: the same bytes are lost and the destination is the
// same. Every state lives in the rescue map, so a resumed job reads the structures again
// (from the destination, without a read of the source where they were copied) and goes on.
class FilesFirst final : public PhaseOrder {
public:
    // filesOnly: the rest is left unread where files were found; the job ends with the files.
    FilesFirst(PassDriver& driver, FileSystemGuide& guide, std::int64_t sectorSize, bool filesOnly);

    int PassTotal() const override { return m_passTotal; }
    bool Run() override;
    std::int64_t BytesLeftUnread() const override { return m_leftUnread; }

private:
    bool ReadStructures(FileSystemGuide::Survey& survey);
    // The skipping rescue over what is left of the map as the driver shows it.
    bool Rescue(int passesAfter);
    // A new part of the job starts its reads in file order from the source's start.
    void CopyFromTheStart();

    PassDriver& m_driver;
    FileSystemGuide& m_guide;
    std::int64_t m_sectorSize;
    bool m_filesOnly;
    std::int64_t m_leftUnread = 0;
    int m_rescuePasses; // of a skipping rescue over the map as it stands at the start
    int m_passTotal;
};
