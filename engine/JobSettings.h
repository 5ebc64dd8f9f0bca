#pragma once

#include <chrono>
#include <string>

// The switches of one copy job, from the options of the same names when it starts. Each is
// off unless set, and a job with every switch off copies exactly as the plain job does.
struct JobSettings {
    bool emptyDestination = false; // the destination is emptied before the copy starts
    bool flushingWrite = false;    // every write is flushed to the device before the next read
    bool rescueMap = false;        // a rescue map is kept for the destination, and resumed
    bool skipDamaged = false;      // readable areas first, damaged ones from their edges inwards
    // The file systems' structures, then their files, then the rest, each part skipping
    // damaged areas first; needs the job's file-system guide.
    bool filesFirst = false;
    bool filesOnly = false; // with filesFirst: the rest is left unread
    // With rescueMap: where the map is kept; empty: its usual place (MapPlaces.h).
    std::string mapPath = {};
    // A source that stopped answering is waited for at most this long; zero: as long as it
    // takes (SourceOutage).
    std::chrono::seconds outageLimit{0};
    // The job is given up once no read has succeeded for this long; zero: never.
    std::chrono::seconds giveUpAfter{0};
};
