#pragma once

#include "engine/JobHost.h"
#include "engine/JobRecord.h"
#include "engine/JobSettings.h"
#include "engine/JobState.h"
#include "engine/MapPlaces.h"
#include "engine/ReadWaiting.h"
#include "engine/SourceOutage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileSystem;
class FileSystemGuide;

// One copy of a source to a destination, in passes of the given block sizes, reported
// to a host. A CopyJob runs once; every job starts from a fresh object.
class CopyJob {
public:
    explicit CopyJob(JobHost& host);
    // files: where sources and destinations are opened; tests hand in one that fails reads.
    // waiting: how each read of the source is waited for; by default on the job's thread.
    CopyJob(JobHost& host, FileSystem& files, ReadWaiting& waiting = ReadInPlace());

    // Runs the whole job. Returns when it has finished, was refused or was abandoned;
    // the files are closed by then.
    void RunJob(const std::string& sourcePath, const std::string& destinationPath,
                const std::vector<std::int32_t>& blockSizes, const JobSettings& settings);

    // The Cancel button: closes the window when no job runs, else asks whether to abandon.
    void RequestCancel();

    // The host's window has closed, by any means: a running pass stops after its current
    // block, as on an abandon, and the job closes both files on its way out. Never refused.
    void WindowClosed();

    // Where the files lie, for a job with filesFirst; without one such a job skips damaged
    // areas first over the whole source. The front ends start their jobs with one always
    // wired in.
    void UseFileSystemGuide(FileSystemGuide& guide) { m_guide = &guide; }

    bool Busy() const { return m_state.busy; }
    // Where the job kept its rescue map; empty when it kept none.
    const std::string& KeptMapPath() const { return m_mapPath; }

private:
    // How the job goes on from what it finds at its destination.
    enum class Start { Resume, Afresh, End };

    void Run(const std::string& sourcePath, const std::string& destinationPath,
             const std::vector<std::int32_t>& blockSizes, const JobSettings& settings);
    bool OpenFiles(const std::string& sourcePath, const std::string& destinationPath,
                   const JobSettings& settings);
    bool OpenSource(const std::string& path);
    // The source opened again at path after it stopped answering; null while it cannot be.
    std::unique_ptr<RandomAccessFile> ReopenSource(const std::string& path);
    // Opens the destination for writing and takes its lock. False when the job ends here;
    // deferred is set instead for a drive the user may not open, asked for later.
    bool LockDestination(const std::string& path, FileKind kind, bool& deferred);
    // Opens a drive the user may not open on their own through the system's disk service,
    // the window alive while the password is asked for. False when the job ends here.
    bool OpenWithPermission(const std::string& path, OpenMode mode,
                            std::unique_ptr<RandomAccessFile>& file);
    // Takes the map's place for this job and reads what an earlier job left. False when the
    // job ends here: another job holds it, or the user's own place cannot take it.
    bool HoldMap(const MapPlaces& places);
    std::int64_t DestinationLength() const;
    // Asks whether to go on with an earlier rescue, or to overwrite what is there.
    Start ChooseStart(bool destinationExists);
    // Before a fresh start: the maps that no longer describe the destination go, and the
    // destination is emptied when the settings say so.
    bool PrepareFreshStart(const JobSettings& settings, const MapPlaces& places);
    void StartMap(const JobSettings& settings, const std::vector<std::int32_t>& blockSizes);
    // Whether the destination path still names the file the job writes. When it does not,
    // the job ends as failed, says where the data went, and the map follows the file (or
    // goes to the state folder) rather than being made anew where the file was.
    bool DestinationInPlace();
    // Closes the destination and logs the outcome; false when the close failed.
    bool EndJob(int passesRun, std::int64_t lostBytes, std::int64_t leftUnread);
    void AskToAbandon();
    // Shows the message, ends the job early and returns false.
    bool Refuse(const JobError& error);
    // The same for a refused password, unless the host lets the user try again.
    bool RefuseAccess(const JobError& error);
    // Memory ran out: the job is abandoned, and says so.
    void OutOfMemory();
    // Ends the job early: files closed, window closed (once).
    void EndAndCloseWindow();
    // On the way out of the job, and only there: saves what the map learnt since its last
    // save, then closes both files.
    void CloseFiles();

    JobHost& m_host;
    JobState m_state;
    std::string m_sourcePath;
    JobRecord m_record;
    bool m_resuming = false;
    bool m_destinationIsDrive = false;
    bool m_destinationLost = false; // the destination left its path while it was written
    std::string m_mapPath;          // where the job keeps its map; empty when it keeps none
    FileSystemGuide* m_guide = nullptr;
    std::optional<SourceOutage> m_outage;
};
