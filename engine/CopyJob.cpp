#include "engine/CopyJob.h"

#include "engine/FilesFirst.h"
#include "engine/JobLog.h"
#include "engine/MapResume.h"
#include "engine/PassDriver.h"
#include "engine/PlainPasses.h"
#include "engine/SkippingRescue.h"
#include "engine/StringIds.h"
#include "rescuemap/MapFile.h"
#include "rescuemap/MapLocation.h"

#include <filesystem>
#include <memory>
#include <new>

namespace {

// A map whose folders are yet to be made (a device's first map) will be stored where the
// nearest folder above it that exists is: the same name there stands for it.
std::string StoredAs(FileSystem& files, const std::string& path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    while (folder.has_relative_path() && files.Kind(folder.string()) == FileKind::Missing)
        folder = folder.parent_path();
    return (folder / name).string();
}

} // namespace

CopyJob::CopyJob(JobHost& host) : CopyJob(host, LocalFileSystem()) {}

CopyJob::CopyJob(JobHost& host, FileSystem& files, ReadWaiting& waiting)
    : m_host(host), m_state(files, waiting) {}

void CopyJob::RunJob(const std::string& sourcePath, const std::string& destinationPath,
                     const std::vector<std::int32_t>& blockSizes, const JobSettings& settings) {
    // Memory may run out anywhere in a long job; it ends the job, never the program.
    try {
        Run(sourcePath, destinationPath, blockSizes, settings);
    } catch (const std::bad_alloc&) {
        // Closing the files first frees what they hold, and keeps what was copied.
        CloseFiles();
        OutOfMemory();
        EndAndCloseWindow();
    }
}

void CopyJob::Run(const std::string& sourcePath, const std::string& destinationPath,
                  const std::vector<std::int32_t>& blockSizes, const JobSettings& settings) {
    // Without a first size there is no plan; refuse before anything is touched.
    if (blockSizes.empty()) {
        Refuse(StringId::NoBlockSizesError);
        return;
    }
    m_state.destinationPath = destinationPath;
    m_state.flushingWrite = settings.flushingWrite;
    if (!OpenFiles(sourcePath, destinationPath, settings))
        return;

    StartMap(sourcePath, settings, blockSizes);
    PassDriver driver(m_state, m_host, blockSizes);
    std::unique_ptr<PhaseOrder> phases;
    if (settings.filesFirst && m_guide != nullptr)
        phases = std::make_unique<FilesFirst>(driver, *m_guide, m_state.source->SectorSize(),
                                              settings.filesOnly);
    else if (settings.skipDamaged || settings.filesFirst)
        phases = std::make_unique<SkippingRescue>(driver, m_state.source->SectorSize());
    else
        phases = std::make_unique<PlainPasses>(driver);
    driver.StartJob(phases->PassTotal(), settings.rescueMap);
    m_state.busy = true;
    m_state.startTick = std::chrono::steady_clock::now();
    const bool ended =
        phases->Run() && EndJob(driver.PassesRun(), driver.LostBytes(), phases->BytesLeftUnread());
    if (!ended) {
        EndAndCloseWindow();
        return;
    }
    m_state.busy = false;
    CloseFiles();
}

// Every refusal comes before anything is emptied or opened for writing.
bool CopyJob::OpenFiles(const std::string& sourcePath, const std::string& destinationPath,
                        const JobSettings& settings) {
    FileSystem& files = m_state.files;
    // Only files and drives: a FIFO would block the job, and /dev/zero has no end.
    const FileKind sourceKind = files.Kind(sourcePath);
    if (sourceKind == FileKind::Other)
        return Refuse(StringId::SourceKindError);
    OpenFailure failure = OpenFailure::None;
    m_state.source = files.Open(sourcePath, OpenMode::Source, &failure);
    if (!m_state.source && sourceKind == FileKind::Drive && failure == OpenFailure::NotPermitted &&
        !OpenWithPermission(sourcePath, OpenMode::Source, m_state.source))
        return false;
    m_state.fileLength = m_state.source ? m_state.source->Length() : -1;
    if (m_state.fileLength < 0)
        return Refuse(StringId::SourceOpenError);
    // Emptying the destination would empty the source before a byte of it was read.
    if (files.SameFile(sourcePath, destinationPath))
        return Refuse(StringId::SameFileError);
    const FileKind destinationKind = files.Kind(destinationPath);
    if (destinationKind == FileKind::Other)
        return Refuse(StringId::DestinationKindError);
    // Writing there would overwrite the very storage being rescued.
    if (files.SharesStorage(sourcePath, destinationPath))
        return Refuse(StringId::OnSourceDriveError);
    // An existing destination is never replaced without asking, even one that cannot be
    // opened for reading.
    const bool exists = files.Open(destinationPath, OpenMode::DestinationTest) != nullptr ||
                        destinationKind != FileKind::Missing;
    if (exists && (!m_host.AskYesNo(StringId::OverwriteQuestion) || m_state.windowClosed)) {
        EndAndCloseWindow();
        return false;
    }
    const std::string mapPath = MapPath(sourcePath, destinationPath, destinationKind);
    if (settings.rescueMap)
        m_mapPath = mapPath;
    // An emptied destination no longer holds what an old map says was copied, so the map goes
    // first, whether or not this job keeps one: no moment leaves a map that claims more than
    // the destination holds, for a later job to trust.
    if (settings.emptyDestination && !mapPath.empty())
        DiscardMapFile(mapPath);
    // A drive keeps its length: emptying it is nothing to open it for.
    const bool emptied = !settings.emptyDestination || destinationKind == FileKind::Drive ||
                         files.Open(destinationPath, OpenMode::DestinationEmpty) != nullptr;
    if (emptied)
        m_state.destination = files.Open(destinationPath, OpenMode::DestinationWrite, &failure);
    if (!m_state.destination && destinationKind == FileKind::Drive &&
        failure == OpenFailure::NotPermitted &&
        !OpenWithPermission(destinationPath, OpenMode::DestinationWrite, m_state.destination))
        return false;
    if (!m_state.destination)
        return Refuse(StringId::DestinationOpenError);
    return true;
}

bool CopyJob::OpenWithPermission(const std::string& path, OpenMode mode,
                                 std::unique_ptr<RandomAccessFile>& file) {
    const bool reading = mode == OpenMode::Source;
    m_host.AddLogLine(reading ? StringId::WaitingToRead : StringId::WaitingToWrite, path, "", "");
    DriveGrant grant = DriveGrant::Unavailable;
    m_state.waiting.Run([&] { file = m_state.files.OpenWithPermission(path, mode, grant); },
                        [this](std::chrono::milliseconds) { m_host.PumpEvents(); });
    // The window may have been closed while the password dialog was open.
    if (m_state.windowClosed) {
        EndAndCloseWindow();
        return false;
    }
    const int notPermitted = reading ? StringId::DriveNotPermitted : StringId::DriveNotWritable;
    switch (grant) {
    case DriveGrant::Granted:
        return true;
    case DriveGrant::Dismissed: // the user chose not to go on: nothing to tell them
        EndAndCloseWindow();
        return false;
    case DriveGrant::Refused:
        return Refuse(StringId::PasswordNotAccepted);
    case DriveGrant::NoOneToAsk:
        m_host.AddLogLine(StringId::NoOneToAskPassword, "", "", "");
        return Refuse(notPermitted);
    case DriveGrant::Unavailable:
        m_host.AddLogLine(StringId::DiskServiceMissing, "", "", "");
        return Refuse(notPermitted);
    case DriveGrant::Failed:
        break;
    }
    return Refuse(reading ? StringId::SourceOpenError : StringId::DestinationOpenError);
}

// Empty when the map has no place: a device's map without a home folder to keep it in, or a
// place on the source's own storage, which the job never writes.
std::string CopyJob::MapPath(const std::string& sourcePath, const std::string& destinationPath,
                             FileKind destinationKind) {
    const std::string path = RescueMapPath(destinationPath, destinationKind == FileKind::Drive);
    if (path.empty() || m_state.files.SameFile(sourcePath, path) ||
        m_state.files.SharesStorage(sourcePath, StoredAs(m_state.files, path)))
        return {};
    return path;
}

// Takes the map of an earlier job where it may be resumed, and names the map in the log. A job
// that saves no map keeps one in memory all the same: it is the record of what is done.
void CopyJob::StartMap(const std::string& sourcePath, const JobSettings& settings,
                       const std::vector<std::int32_t>& blockSizes) {
    const std::int64_t lastSize = blockSizes.back();
    // The path is empty when the job keeps no map, or the map has no place it may be saved.
    if (m_mapPath.empty()) {
        if (settings.rescueMap)
            m_host.AddLogLine(StringId::MapNotSaved, "", "", "");
        m_state.map.emplace(RescueMap(m_state.fileLength), lastSize, std::nullopt);
        return;
    }
    m_host.AddLogLine(StringId::MapLocation, m_mapPath, "", "");
    RescueMap map = settings.emptyDestination ? RescueMap(m_state.fileLength)
                                              : MapToResume(m_mapPath, m_state.fileLength,
                                                            m_state.destination->Length(), m_host);
    m_state.map.emplace(std::move(map), lastSize, MapSaver(m_mapPath, sourcePath, [this] {
                            return m_state.FlushDestination();
                        }));
}

bool CopyJob::EndJob(int passesRun, std::int64_t lostBytes, std::int64_t leftUnread) {
    // Network, FUSE, thin and removable storage often report a full disk or an I/O error
    // only when the data is flushed or the file closed: the outcome waits for both.
    if (!m_state.FlushAndCloseDestination()) {
        m_host.ShowError(StringId::DestinationWriteError);
        m_state.abandon = true;
        return false;
    }
    LogOutcome(m_host, passesRun, lostBytes, leftUnread, m_state.fileLength);
    return true;
}

void CopyJob::RequestCancel() {
    try {
        AskToAbandon();
    } catch (const std::bad_alloc&) {
        OutOfMemory(); // the pass sees the abandon as it returns from pumping events
    }
}

void CopyJob::AskToAbandon() {
    if (!m_state.busy) {
        m_state.CloseWindow(m_host);
        return;
    }
    // Under "flush after write" the destination is closed while the question waits, so
    // that everything copied so far is on the device whatever the answer.
    if (m_state.flushingWrite && m_state.destination && !m_state.FlushAndCloseDestination()) {
        m_host.ShowError(StringId::DestinationWriteError);
        m_state.abandon = true;
        return;
    }
    if (m_host.AskYesNo(StringId::AbandonQuestion))
        m_state.abandon = true;
    if (m_state.flushingWrite && !m_state.windowClosed) {
        m_state.destination =
            m_state.files.Open(m_state.destinationPath, OpenMode::DestinationWrite);
        if (!m_state.destination) {
            m_host.ShowError(StringId::DestinationOpenError);
            m_state.abandon = true;
        }
    }
}

void CopyJob::WindowClosed() {
    // Only flags: the pass under way still holds the map and the files, and ends after its
    // block (after the read under way, should one wait on another thread); the job then
    // saves the map and closes the files on its way out.
    m_state.windowClosed = true;
    m_state.abandon = m_state.abandon || m_state.busy;
}

bool CopyJob::Refuse(int stringId) {
    m_host.ShowError(stringId);
    EndAndCloseWindow();
    return false;
}

void CopyJob::OutOfMemory() {
    m_state.abandon = true;
    try {
        m_host.ShowError(StringId::OutOfMemory);
    } catch (const std::bad_alloc&) {
        // Not even the message could be shown; the job still ends in order.
    }
}

void CopyJob::EndAndCloseWindow() {
    m_state.busy = false;
    CloseFiles();
    m_state.CloseWindow(m_host);
}

void CopyJob::CloseFiles() {
    // The map's last save comes while the destination can still be flushed; without memory
    // for it the map of the save before stays, which claims nothing that is not copied.
    if (m_state.map) {
        try {
            m_state.map->SaveIfChanged(m_host);
        } catch (const std::bad_alloc&) {
        }
        m_state.map.reset();
    }
    m_state.CloseFiles();
}
