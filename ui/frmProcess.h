#pragma once

#include "engine/JobHost.h"
#include "engine/ReadOnWorker.h"
#include "filesystems/RescueJob.h"

#include <QDialog>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DetailsPanel;
class EndSummary;
class FileMap;
class FileSystem;
class QLabel;
class QListWidget;
class QPushButton;

// The window one copy job runs in. It starts the job as soon as it is first shown, shows
// every step of it in its labels, its log and its map, and turns Cancel into Close at the
// end. After a refused administrator's password it keeps its log and offers Try again,
// which runs the job anew. Open it modally, once per job:
//
//     frmProcess window(owner, sourcePath, destinationPath, blockSizes);
//     window.exec();
//
// Closing it in any way closes both files and stops a running pass after its current
// block. While the job runs, the window is never deleted (a pending deleteLater waits for
// the job to return), so it may also be opened with Qt::WA_DeleteOnClose.
//
// Reads that cannot be answered from memory run on a thread of their own, so that however
// long the drive takes the window paints, counts the time and answers Cancel, Esc and the
// close box at once. With the option Details on, a panel below the controls shows bytes, the
// rate, the time left and a grid map, and the window can be resized; off, the window has
// its fixed size and nothing more. A job that ends while the window is not the active one
// draws attention to itself.
class frmProcess final : public QDialog, public JobHost {
    Q_OBJECT

public:
    frmProcess(QWidget* owner, std::string sourcePath, std::string destinationPath,
               std::vector<std::int32_t> blockSizes);
    // files: where the job opens its files; tests hand in one with bad sectors.
    frmProcess(QWidget* owner, std::string sourcePath, std::string destinationPath,
               std::vector<std::int32_t> blockSizes, FileSystem& files);
    ~frmProcess() override;
    Q_DISABLE_COPY_MOVE(frmProcess)

    // Sets the title and every caption from the current language.
    void LocalizeCaptions();

    // What the job reports. Each call updates the window's state at once; the labels and
    // the map show it at screen rate, and immediately at every pass start and end, every
    // failure and the job's end.
    void JobStarted(std::int64_t fileLength, int passTotal) override;
    void PassStarting(int passNumber, int passTotal, std::int64_t blockSize) override;
    void JobFinished(bool succeeded) override;
    bool AskYesNo(int stringId) override;
    // How far the earlier rescue got and when it stopped, with Resume (the default), Start
    // afresh and Cancel.
    ResumeChoice AskResume(const ResumeOffer& offer) override;
    // What earlier jobs copied shows on the progress row while the first pass runs.
    void CopiedBefore(const std::vector<ByteRange>& copied) override;
    // What each pass reads, and what counts as failed unread, for the details' grid and the
    // map's progress row.
    void PhaseStarting(Phase phase) override;
    void CountsAsFailed(ByteRange range) override;
    void SlowAreasPending(std::int64_t count) override;
    void FilesProgress(std::int64_t copied, std::int64_t total) override;
    void FiguresChanged(const JobFigures& figures) override;
    void PassBegun(std::int64_t blockCount) override;
    void BlockFailed(int passNumber, std::int64_t blockNumber, ByteRange block,
                     std::int64_t readErrors) override;
    void BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                        std::int64_t elapsedSeconds) override;
    void PassEnded(std::int64_t blockCount) override;
    void AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                    const std::string& param3) override;
    void AddLogLineWithReason(int stringId, const std::string& param1,
                              const FailureReason& reason) override;
    // The message, and the system's reason on a line of its own under it.
    void ShowError(const JobError& error) override;
    // Runs the program's pending work after every block, and asks the system for input
    // (clicks, keys, the close box) at least once a millisecond.
    void PumpEvents() override;
    void CloseWindow() override;
    // The log says so, and Try again starts a new job beside Close.
    bool OfferTryAgain(const JobError& error) override;
    // Keeps the elapsed time counting, and the details showing the wait, while a read waits.
    void WaitingForRead(ByteRange block, std::int64_t waitedMilliseconds,
                        std::int64_t elapsedSeconds) override;
    // The log says at once that the job stops when the drive answers, and Cancel, which has
    // nothing more to do, is disabled.
    void StoppingAfterRead() override;
    void WaitingForSource(std::int64_t waitedSeconds) override;
    void OutageEnded(bool sourceBack) override;
    void FailureWithdrawn(ByteRange block, std::int64_t readErrors) override;

public slots:
    void done(int result) override;
    // Esc: the same as a click on cmdCancel.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int64_t ProgressRowEnd(std::int64_t blockNumber, std::int64_t blockCount,
                                ByteRange block) const;
    void BuildControls();
    void PlaceDetails();
    void FitDetailsWidth();
    void StartJob();
    void WindowClosed();
    void ShowState();
    void PointToDamagedFiles();
    // With details on, once the job ran to its end: the summary below the details.
    void ShowSummary();
    void GrowForSummary();
    void ShowTheFiles();
    void TryAgain();

    const std::string m_sourcePath;
    const std::string m_destinationPath;
    const std::vector<std::int32_t> m_blockSizes;
    const bool m_showDetails; // the option Details, when the window was made
    ReadOnWorker m_reading;   // before the job, which reads through it
    FileSystem& m_files;
    std::optional<RescueJob> m_rescue; // a new one for every try

    bool m_startQueued = false;
    bool m_jobRunning = false; // RunJob is on the stack
    bool m_closed = false;
    bool m_deleteLater = false;     // a deleteLater came while the job ran
    QWidget* m_heldOwner = nullptr; // kept disabled from a close until the job has returned
    bool m_bytesLost = false;       // the job ran to its end without copying every byte

    // What the labels are to show. The processed count is kept as numbers and only
    // formatted when shown, since it changes with every block.
    std::int64_t m_fileLength = 0;
    std::vector<ByteRange> m_copiedBefore; // until the first pass begins
    // The pass reads in file order: the progress row follows its position, else its share
    // of blocks done.
    bool m_passInFileOrder = true;
    int m_passNumber = 0;
    bool m_sourceWaited = false; // the job waits for a source that stopped answering
    QString m_pass;
    QString m_blockSize;
    QString m_processedText; // shown while m_processed is negative
    std::int64_t m_processed = -1;
    std::int64_t m_blockCount = 0;
    QString m_readErrors;
    std::optional<std::int64_t> m_elapsedSeconds; // none until a block has been processed
    std::chrono::steady_clock::time_point m_shownAt;
    std::chrono::steady_clock::time_point m_inputPolledAt;
    QString m_lastLogLine; // the outcome, once the job has ended

    QLabel* lblPassC = nullptr;
    QLabel* lblPass = nullptr;
    QLabel* lblBlockSizeC = nullptr;
    QLabel* lblBlockSize = nullptr;
    QLabel* lblBlocksProcessedC = nullptr;
    QLabel* lblBlocksProcessed = nullptr;
    QLabel* lblBlocksReadErrC = nullptr;
    QLabel* lblBlocksReadErr = nullptr;
    QListWidget* lstPasses = nullptr;
    FileMap* picMap = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdTryAgain = nullptr; // after a refused password only
    DetailsPanel* m_details = nullptr;  // with the option Details only
    EndSummary* m_summary = nullptr;    // with the option Details only; shown at the end
    JobFigures m_figures;               // as the job told them last
    bool m_jobFinished = false;         // the job ran to its end
};
