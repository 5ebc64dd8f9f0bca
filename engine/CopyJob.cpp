#include "engine/CopyJob.h"

#include "engine/FilesFirst.h"
#include "engine/JobLog.h"
#include "engine/PassDriver.h"
#include "engine/PlainPasses.h"
#include "engine/SkippingRescue.h"
#include "engine/StringIds.h"
#include "rescuemap/MapFile.h"

#include <memory>
#include <new>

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
        Refuse({StringId::NoBlockSizesError});
        return;
    }
    m_sourcePath = sourcePath;
    m_state.destinationPath = destinationPath;
    m_state.flushingWrite = settings.flushingWrite;
    if (!OpenFiles(sourcePath, destinationPath, settings))
        return;
    m_outage.emplace(m_state, m_host, IdentifySource(sourcePath), m_state.source->SectorSize(),
                     OutageLimits{settings.outageLimit, settings.giveUpAfter},
                     [this](const std::string& path) { return ReopenSource(path); });
    m_state.outage = &*m_outage;

    StartMap(settings, blockSizes);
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

// Every refusal comes before anything is deleted, emptied or opened for writing, and the
// destination's lock before anything of it is changed.
bool CopyJob::OpenFiles(const std::string& sourcePath, const std::string& destinationPath,
                        const JobSettings& settings) {
    FileSystem& files = m_state.files;
    if (!OpenSource(sourcePath))
        return false;
    // Emptying the destination would empty the source before a byte of it was read.
    if (files.SameFile(sourcePath, destinationPath))
        return Refuse({StringId::SameFileError});
    const FileKind destinationKind = files.Kind(destinationPath);
    if (destinationKind == FileKind::Other)
        return Refuse({StringId::DestinationKindError});
    // Writing there would overwrite the very storage being rescued.
    if (files.SharesStorage(sourcePath, destinationPath))
        return Refuse({StringId::OnSourceDriveError});
    // An existing destination is never replaced without asking, even one that cannot be
    // opened for reading; but a job that holds it already is told before any question.
    const bool exists = destinationKind != FileKind::Missing;
    m_destinationIsDrive = destinationKind == FileKind::Drive;
    bool deferred = false;
    if (exists && !LockDestination(destinationPath, destinationKind, deferred))
        return false;
    const MapPlaces places =
        PlacesOfMap(files, sourcePath, destinationPath, m_destinationIsDrive, settings.mapPath);
    if (settings.rescueMap && !HoldMap(places))
        return false;
    const Start start = ChooseStart(exists);
    if (start == Start::End) {
        EndAndCloseWindow();
        return false;
    }
    m_resuming = start == Start::Resume;
    if (!exists && !LockDestination(destinationPath, destinationKind, deferred))
        return false;
    if (deferred &&
        !OpenWithPermission(destinationPath, OpenMode::DestinationWrite, m_state.destination))
        return false;
    return m_resuming || PrepareFreshStart(settings, places);
}

bool CopyJob::OpenSource(const std::string& path) {
    FileSystem& files = m_state.files;
    // Only files and drives: a FIFO would block the job, and /dev/zero has no end.
    const FileKind kind = files.Kind(path);
    if (kind == FileKind::Other)
        return Refuse({StringId::SourceKindError});
    OpenFailure failure;
    m_state.source = files.Open(path, OpenMode::Source, &failure);
    if (!m_state.source && kind == FileKind::Drive && failure.kind == OpenFailure::NotPermitted &&
        !OpenWithPermission(path, OpenMode::Source, m_state.source))
        return false;
    m_state.fileLength = m_state.source ? m_state.source->Length() : -1;
    if (m_state.fileLength < 0)
        return Refuse({StringId::SourceOpenError, "", ReasonFor(failure.error)});
    return true;
}

std::unique_ptr<RandomAccessFile> CopyJob::ReopenSource(const std::string& path) {
    OpenFailure failure;
    std::unique_ptr<RandomAccessFile> file = m_state.files.Open(path, OpenMode::Source, &failure);
    if (file || failure.kind != OpenFailure::NotPermitted ||
        m_state.files.Kind(path) != FileKind::Drive)
        return file;
    // The approval given for the first open usually still holds, and no one is asked again.
    DriveGrant grant = DriveGrant::Unavailable;
    m_state.waiting.Run(
        [&] { file = m_state.files.OpenWithPermission(path, OpenMode::Source, grant); },
        [this](std::chrono::milliseconds) { m_host.PumpEvents(); });
    // Asked and not given: the user would not go on. The disk service may not know a drive
    // that has just come back yet; that is only a wait.
    if (grant == DriveGrant::Dismissed || grant == DriveGrant::Refused)
        m_state.abandon = true;
    return file;
}

bool CopyJob::LockDestination(const std::string& path, FileKind kind, bool& deferred) {
    OpenFailure failure;
    m_state.destination = m_state.files.Open(path, OpenMode::DestinationWrite, &failure);
    if (m_state.destination)
        return true;
    // The disk service hands a drive over only once the user has agreed to write it.
    if (kind == FileKind::Drive && failure.kind == OpenFailure::NotPermitted) {
        deferred = true;
        return true;
    }
    if (failure.kind == OpenFailure::Locked)
        return Refuse({StringId::DestinationInUse});
    return Refuse({StringId::DestinationOpenError, "", ReasonFor(failure.error)});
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
        return RefuseAccess({StringId::PasswordNotAccepted});
    case DriveGrant::NoOneToAsk:
        m_host.AddLogLine(StringId::NoOneToAskPassword, "", "", "");
        return Refuse({notPermitted});
    case DriveGrant::Unavailable:
        m_host.AddLogLine(StringId::DiskServiceMissing, "", "", "");
        return Refuse({notPermitted});
    case DriveGrant::Failed:
        break;
    }
    return Refuse({reading ? StringId::SourceOpenError : StringId::DestinationOpenError});
}

bool CopyJob::HoldMap(const MapPlaces& places) {
    switch (m_record.Take(places)) {
    case JobRecord::Hold::TakenElsewhere:
        return Refuse({StringId::DestinationInUse});
    case JobRecord::Hold::UserPlaceRefused:
        return Refuse({StringId::MapNotSaved, "", ReasonFor(m_record.Error())});
    case JobRecord::Hold::Held:
        break;
    }
    m_record.ReadEarlier(m_state.fileLength, DestinationLength());
    return true;
}

// A missing destination holds nothing; a drive still to be asked for has a length the map
// cannot be held against yet.
std::int64_t CopyJob::DestinationLength() const {
    if (m_state.destination)
        return m_state.destination->Length();
    return m_destinationIsDrive ? -1 : 0;
}

CopyJob::Start CopyJob::ChooseStart(bool destinationExists) {
    const EarlierRescue& earlier = m_record.Earlier();
    if (earlier.DidWork()) {
        const ResumeChoice choice = m_host.AskResume(
            {earlier.map->Total(MapStatus::Copied), m_state.fileLength, earlier.savedAt});
        if (m_state.windowClosed || choice == ResumeChoice::Cancel)
            return Start::End;
        if (choice == ResumeChoice::Resume)
            return Start::Resume;
    }
    if (destinationExists &&
        (!m_host.AskYesNo(StringId::OverwriteQuestion) || m_state.windowClosed))
        return Start::End;
    return Start::Afresh;
}

bool CopyJob::PrepareFreshStart(const JobSettings& settings, const MapPlaces& places) {
    // An emptied destination no longer holds what an old map says was copied, and a fresh map
    // replaces the old one: the maps go first, whether or not this job keeps one, so that no
    // moment leaves a map that claims more than the destination holds.
    if (settings.rescueMap)
        m_record.ClearForFreshStart();
    else if (settings.emptyDestination)
        DiscardMaps(places);
    if (settings.emptyDestination && !m_state.destination->Empty())
        return Refuse(
            {StringId::DestinationOpenError, "", ReasonFor(m_state.destination->LastError())});
    return true;
}

// A job that saves no map keeps one in memory all the same: it is the record of what is done.
void CopyJob::StartMap(const JobSettings& settings, const std::vector<std::int32_t>& blockSizes) {
    if (settings.rescueMap && !m_record.Kept())
        m_host.AddLogLine(StringId::MapNotSaved, "", "", "");
    m_state.map.emplace(m_record.MakeMap(
        m_resuming, m_state.fileLength, blockSizes.back(), m_sourcePath,
        [this] { return m_state.FlushDestination() ? 0 : m_state.DestinationError(); }, m_host));
    m_state.map->WatchBeforeSaving([this] { DestinationInPlace(); });
    m_record.SaveFirst(*m_state.map, m_resuming, m_host);
}

bool CopyJob::DestinationInPlace() {
    if (m_destinationLost)
        return false;
    // A drive that goes away fails its writes; and between a flush and its reopen there is no
    // file to ask.
    if (m_destinationIsDrive || !m_state.destination)
        return true;
    const FilePlace place = m_state.destination->PlaceNow(m_state.destinationPath);
    if (place.where == FilePlace::AtItsPath)
        return true;
    m_destinationLost = true;
    m_state.abandon = true;
    const bool moved = place.where == FilePlace::Moved;
    m_host.ShowError(moved ? JobError{StringId::DestinationMoved, place.path}
                           : JobError{StringId::DestinationGone, m_state.destinationPath});
    // The map follows the file; it is never made anew where the file was.
    if (m_state.map)
        m_record.FollowDestination(*m_state.map, m_state.files, m_sourcePath,
                                   m_state.destinationPath, moved ? place.path : "", m_host);
    return false;
}

bool CopyJob::EndJob(int passesRun, std::int64_t lostBytes, std::int64_t leftUnread) {
    // "File duplicated" is said of the file at the destination path, or not at all.
    if (!DestinationInPlace())
        return false;
    // Network, FUSE, thin and removable storage often report a full disk or an I/O error
    // only when the data is flushed or the file closed: the outcome waits for both.
    if (!m_state.FlushAndCloseDestination()) {
        m_host.ShowError(
            {StringId::DestinationWriteError, "", ReasonFor(m_state.DestinationError())});
        m_state.abandon = true;
        return false;
    }
    m_state.figures.Finish(OutcomeLostBytes(lostBytes, m_state.fileLength));
    m_state.figures.Tell(m_state.map->Map(), m_host, std::chrono::steady_clock::now());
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
    // While the job waits for its source the button gives up: there is nothing to stop
    // halfway.
    if (m_outage && m_outage->Waiting()) {
        m_state.abandon = true;
        return;
    }
    // Under "flush after write" the destination is closed while the question waits, so
    // that everything copied so far is on the device whatever the answer.
    if (m_state.flushingWrite && m_state.destination && !m_state.FlushAndCloseDestination()) {
        m_host.ShowError(
            {StringId::DestinationWriteError, "", ReasonFor(m_state.DestinationError())});
        m_state.abandon = true;
        return;
    }
    if (m_host.AskYesNo(StringId::AbandonQuestion))
        m_state.abandon = true;
    if (m_state.flushingWrite && !m_state.windowClosed && !m_state.ReopenDestination(m_host))
        m_state.abandon = true;
}

void CopyJob::WindowClosed() {
    // Only flags: the pass under way still holds the map and the files, and ends after its
    // block (after the read under way, should one wait on another thread); the job then
    // saves the map and closes the files on its way out.
    m_state.windowClosed = true;
    m_state.abandon = m_state.abandon || m_state.busy;
}

bool CopyJob::Refuse(const JobError& error) {
    m_host.ShowError(error);
    EndAndCloseWindow();
    return false;
}

void CopyJob::OutOfMemory() {
    m_state.abandon = true;
    try {
        m_host.ShowError({StringId::OutOfMemory});
    } catch (const std::bad_alloc&) {
        // Not even the message could be shown; the job still ends in order.
    }
}

// A password typed wrong is no reason to lose the window and its log.
bool CopyJob::RefuseAccess(const JobError& error) {
    if (!m_host.OfferTryAgain(error))
        return Refuse(error);
    m_state.busy = false;
    CloseFiles();
    return false;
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
            m_mapPath = m_state.map->Path();
        } catch (const std::bad_alloc&) {
        }
        m_state.map.reset();
    }
    m_state.CloseFiles();
}
