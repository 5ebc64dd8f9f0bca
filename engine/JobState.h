#pragma once

#include "engine/FiguresMeter.h"
#include "engine/JobHost.h"
#include "engine/JobMap.h"
#include "engine/ReadWaiting.h"
#include "engine/StringIds.h"
#include "platform/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SourceOutage;

// What one copy job remembers; a pass reads and changes it. Fresh for every job.
struct JobState {
    JobState(FileSystem& fileSystem, ReadWaiting& readWaiting)
        : files(fileSystem), waiting(readWaiting) {}

    FileSystem& files;
    ReadWaiting& waiting; // how each read of the source is waited for
    std::unique_ptr<RandomAccessFile> source;
    std::unique_ptr<RandomAccessFile> destination;
    std::string destinationPath;
    bool flushingWrite = false;

    // What is done: from just before the first pass until the files close. Kept in memory
    // only when the job saves no map.
    std::optional<JobMap> map;
    std::int64_t fileLength = 0;
    std::int64_t readErrors = 0; // failed blocks of the current (last) pass
    FiguresMeter figures;        // the job's figures, for its host
    // Tells a source that stopped answering from damage, and waits for it to come back; null
    // where the job stops instead.
    SourceOutage* outage = nullptr;
    std::chrono::steady_clock::time_point startTick;
    bool busy = false;         // from just before the first pass until the job ends
    bool abandon = false;      // once set, stays set for the rest of the job
    bool windowClosed = false; // the window has closed or been asked to; never again
    // The destination was last closed by a flush and close that worked.
    bool destinationFlushed = false;
    int destinationError = 0; // why the last flush and close of the destination failed

    // Asks the host to close its window, once.
    void CloseWindow(JobHost& host) {
        if (windowClosed)
            return;
        windowClosed = true;
        host.CloseWindow();
    }

    // Pushes what was written down to the device and closes the destination; false when
    // either failed, and the data may not all be on the device.
    bool FlushAndCloseDestination() {
        const bool flushed = destination->FlushToDevice();
        const bool closed = destination->Close();
        destinationError = destination->LastError();
        destination.reset();
        destinationFlushed = flushed && closed;
        return destinationFlushed;
    }

    // Opens the destination again after a flush and close; false, with the user told why,
    // when it cannot be (the job then ends).
    bool ReopenDestination(JobHost& host) {
        OpenFailure failure;
        destination = files.Open(destinationPath, OpenMode::DestinationWrite, &failure);
        if (destination)
            return true;
        host.ShowError({failure.kind == OpenFailure::Locked ? StringId::DestinationInUse
                                                            : StringId::DestinationOpenError,
                        "", ReasonFor(failure.error)});
        return false;
    }

    // errno of the destination's last failed write, flush or close.
    int DestinationError() const {
        return destination ? destination->LastError() : destinationError;
    }

    // True when everything written so far is on the device: pushed there now, or by the
    // flush and close that closed the destination last.
    bool FlushDestination() {
        return destination ? destination->FlushToDevice() : destinationFlushed;
    }

    void CloseFiles() {
        destination.reset();
        destinationFlushed = false;
        source.reset();
    }
};
