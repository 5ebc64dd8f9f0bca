#include "engine/CopyJob.h"

#include "engine/NumberFormat.h"
#include "engine/RunPass.h"
#include "engine/StringIds.h"

#include <cmath>
#include <new>

CopyJob::CopyJob(JobHost& host) : CopyJob(host, LocalFileSystem()) {}

CopyJob::CopyJob(JobHost& host, FileSystem& files) : m_host(host), m_state(files) {}

void CopyJob::RunJob(const std::string& sourcePath, const std::string& destinationPath,
                     const std::vector<std::int32_t>& blockSizes, bool emptyDestination,
                     bool flushingWrite) {
    // Memory may run out anywhere in a long job; it ends the job, never the program.
    try {
        Run(sourcePath, destinationPath, blockSizes, emptyDestination, flushingWrite);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        EndAndCloseWindow();
    }
}

void CopyJob::Run(const std::string& sourcePath, const std::string& destinationPath,
                  const std::vector<std::int32_t>& blockSizes, bool emptyDestination,
                  bool flushingWrite) {
    // Without a first size there is no plan; refuse before anything is touched.
    if (blockSizes.empty()) {
        Refuse(StringId::NoBlockSizesError);
        return;
    }
    m_state.destinationPath = destinationPath;
    m_state.flushingWrite = flushingWrite;
    if (!OpenFiles(sourcePath, destinationPath, emptyDestination))
        return;

    m_state.table.DivideFile(m_state.fileLength, blockSizes.front());
    m_host.JobStarted(m_state.fileLength, static_cast<int>(blockSizes.size()));
    m_state.busy = true;
    m_state.startTick = std::chrono::steady_clock::now();
    if (!RunPasses(blockSizes)) {
        EndAndCloseWindow();
        return;
    }
    m_state.busy = false;
    m_state.CloseFiles();
}

// Every refusal comes before anything is emptied or opened for writing.
bool CopyJob::OpenFiles(const std::string& sourcePath, const std::string& destinationPath,
                        bool emptyDestination) {
    FileSystem& files = m_state.files;
    // Only files and drives: a FIFO would block the job, and /dev/zero has no end.
    const FileKind sourceKind = files.Kind(sourcePath);
    if (sourceKind == FileKind::Other)
        return Refuse(StringId::SourceKindError);
    OpenFailure failure = OpenFailure::None;
    m_state.source = files.Open(sourcePath, OpenMode::Source, &failure);
    m_state.fileLength = m_state.source ? m_state.source->Length() : -1;
    if (m_state.fileLength < 0) {
        const bool mayNotReadDrive =
            sourceKind == FileKind::Drive && failure == OpenFailure::NotPermitted;
        return Refuse(mayNotReadDrive ? StringId::DriveNotPermitted : StringId::SourceOpenError);
    }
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
    const bool emptied =
        !emptyDestination || files.Open(destinationPath, OpenMode::DestinationEmpty) != nullptr;
    if (emptied)
        m_state.destination = files.Open(destinationPath, OpenMode::DestinationWrite);
    if (!m_state.destination)
        return Refuse(StringId::DestinationOpenError);
    return true;
}

// Returns false when the job was abandoned.
bool CopyJob::RunPasses(const std::vector<std::int32_t>& blockSizes) {
    const int passTotal = static_cast<int>(blockSizes.size());
    int passesRun = 0;
    for (int pass = 1; pass <= passTotal; ++pass) {
        const std::int32_t blockSize = blockSizes[static_cast<std::size_t>(pass - 1)];
        m_host.PassStarting(pass, passTotal, blockSize);
        if (pass > 1)
            m_state.table.SplitPendingBlocks(blockSize);
        RunPass(m_state, m_host, pass);
        if (m_state.abandon)
            return false;
        passesRun = pass;

        const std::int64_t blockCount = m_state.table.BlockCount();
        double failed = blockCount == 0 ? 0.0
                                        : static_cast<double>(m_state.readErrors) /
                                              static_cast<double>(blockCount);
        failed = std::nearbyint(failed * 10000.0) / 10000.0; // four places, ties to even
        m_host.AddLogLine(StringId::PassSummary, FormatCount(blockCount - m_state.readErrors),
                          FormatCount(blockCount), FormatPercent(1.0 - failed));
        if (m_state.readErrors == 0)
            break;
    }
    // Network, FUSE, thin and removable storage often report a full disk or an I/O error
    // only when the data is flushed or the file closed: the outcome waits for both.
    if (!m_state.FlushAndCloseDestination()) {
        m_host.ShowError(StringId::DestinationWriteError);
        m_state.abandon = true;
        return false;
    }
    LogOutcome(passesRun);
    return true;
}

void CopyJob::LogOutcome(int passesRun) {
    if (m_state.readErrors == 0) {
        m_host.AddLogLine(StringId::FileDuplicated, std::to_string(passesRun), "", "");
        m_host.JobFinished(true);
        return;
    }
    // Every failed block counts as a whole block of the last size, even a short last piece.
    const std::int64_t lost = m_state.readErrors * m_state.table.BlockSize();
    const std::int64_t fileLength = m_state.fileLength;
    if (lost > fileLength) {
        m_host.AddLogLine(StringId::BytesLost, FormatCount(fileLength), FormatPercent(1.0), "");
    } else {
        m_host.AddLogLine(
            StringId::BytesLost, FormatCount(lost),
            FormatPercent(static_cast<double>(lost) / static_cast<double>(fileLength)), "");
    }
    m_host.JobFinished(false);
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
    m_state.windowClosed = true;
    m_state.abandon = m_state.abandon || m_state.busy;
    m_state.CloseFiles();
}

bool CopyJob::Refuse(int stringId) {
    m_host.ShowError(stringId);
    EndAndCloseWindow();
    return false;
}

void CopyJob::OutOfMemory() {
    // Closing the files first frees what they hold, and keeps what was copied.
    m_state.abandon = true;
    m_state.CloseFiles();
    try {
        m_host.ShowError(StringId::OutOfMemory);
    } catch (const std::bad_alloc&) {
        // Not even the message could be shown; the job still ends in order.
    }
}

void CopyJob::EndAndCloseWindow() {
    m_state.busy = false;
    m_state.CloseFiles();
    m_state.CloseWindow(m_host);
}
