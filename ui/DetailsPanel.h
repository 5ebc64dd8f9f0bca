#pragma once

#include "engine/JobFigures.h"
#include "lang/TimeLeftWords.h"
#include "rescuemap/ByteRange.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FileGrid;
class MapLegend;
class QLabel;

// The progress window's details, below its other controls: the job's figures (the bytes
// copied of the source's size, the rate over the last seconds, the time the job may still
// take, the bytes that failed), the slow zones left for later
// while there are any, the files' bytes copied while the files are read first, how long a
// read has been waiting on the drive, and the source as a
// grid of cells with a legend. Its caption column widens to the longest caption of the
// language in use.
//
// Every call from the job updates the panel's state at once and costs a few operations; Show
// puts the state on screen, at screen rate. Ranges are the job's own (ByteRange, 0-based).
// The figures are the job's own (FiguresChanged); the grid is drawn from the blocks.
class DetailsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit DetailsPanel(QWidget* parent);
    Q_DISABLE_COPY_MOVE(DetailsPanel)

    // Every caption and text pattern from the current language.
    void LocalizeCaptions();
    // The width that shows every caption and value of the current language.
    int LeastWidth() const;

    void JobStarted(std::int64_t fileLength);
    // triesFailed: the pass reads only what failed before; else what was not tried yet.
    void PassStarting(bool triesFailed);
    void BlockFailed(ByteRange block);
    void BlockProcessed(ByteRange block);
    void WaitingForRead(ByteRange block, std::int64_t waitedMilliseconds);
    // How long the source has not answered, shown where a long read's wait is; -1 once it
    // answers again.
    void SourceNotAnswering(std::int64_t seconds);
    // A block told as failed was read while the source did not answer: not tried after all.
    void FailureWithdrawn(ByteRange block);
    void FiguresChanged(const JobFigures& figures) { m_figures = figures; }
    void JobFinished();
    // What an earlier job copied of the same source shows as copied from the start, range by
    // range (ranges that do not overlap). After JobStarted.
    void CopiedBefore(ByteRange range);
    // A range the job counts as failed without a read now (not tried by this job before).
    void CountsAsFailed(ByteRange range);
    // The slow zones the job skipped and will read after the rest; shown while any are left.
    void SlowAreasPending(std::int64_t count);
    // While the job reads the files first: their bytes copied of total; shown while total is
    // not 0.
    void FilesProgress(std::int64_t copied, std::int64_t total);

    void Show();

private:
    void BuildControls();
    void FitCaptionColumn();
    void AddValue(QLabel*& caption, const char* captionName, QLabel*& value, const char* valueName,
                  int row);
    QString Bytes(double bytes) const;
    // copied: the bytes copied, as Bytes words them.
    QString CopiedText(const QString& copied) const;
    void ShowValue(QLabel& value, const QLabel& caption, const QString& text);

    // Text patterns of the current language, fetched once: a language file is read anew
    // for every lookup.
    std::string m_ofPattern;
    std::string m_ofBytesPattern;
    std::string m_ratePattern;
    std::string m_waitingPattern;
    std::string m_notAnsweringPattern;
    std::string m_mapPattern;
    QString m_unknown;
    std::vector<std::string> m_units;
    std::optional<TimeLeftWords> m_timeLeftWords;

    bool m_started = false;
    bool m_finished = false;
    bool m_passTriesFailed = false; // the pass reads what failed before
    bool m_blockFailed = false;     // the block under way failed; it is not copied
    JobFigures m_figures;
    std::int64_t m_waited = -1;       // ms the read under way has waited; -1 when none waits
    std::int64_t m_notAnswering = -1; // s the source has not answered; -1 while it answers
    std::int64_t m_slowAreas = 0;     // slow zones left for later
    std::int64_t m_filesCopied = 0;   // of the files read first
    std::int64_t m_filesTotal = 0;    // 0 unless the files are being read first

    QLabel* lblCopiedC = nullptr;
    QLabel* lblCopied = nullptr;
    QLabel* lblRateC = nullptr;
    QLabel* lblRate = nullptr;
    QLabel* lblTimeLeftC = nullptr;
    QLabel* lblTimeLeft = nullptr;
    QLabel* lblUnreadableC = nullptr;
    QLabel* lblUnreadable = nullptr;
    QLabel* lblSlowAreasC = nullptr;
    QLabel* lblSlowAreas = nullptr;
    QLabel* lblFilesC = nullptr;
    QLabel* lblFiles = nullptr;
    QLabel* lblWaiting = nullptr;
    FileGrid* picGrid = nullptr;
    MapLegend* legend = nullptr;
};
