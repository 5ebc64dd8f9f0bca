#include "ui/frmProcess.h"

#include "lang/mdlLang.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "settings/mdlOptions.h"
#include "ui/AttentionNotice.h"
#include "ui/DetailsPanel.h"
#include "ui/ElapsedTime.h"
#include "ui/EndSummary.h"
#include "ui/FileMap.h"
#include "ui/PassLog.h"
#include "ui/WindowFiles.h"
#include "ui/frmFiles.h"
#include "ui/mdlCustomBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <utility>

namespace {

// String ids of the window's own texts.
constexpr int CaptionCancel = 2;
constexpr int CaptionClose = 8;
constexpr int TitleProcess = 70;
constexpr int CaptionPass = 71;
constexpr int CaptionBlockSize = 72;
constexpr int CaptionProcessed = 73;
constexpr int CaptionReadErrors = 74;
constexpr int NoticeJobEnded = 145;
constexpr int MenuTools = 20;
constexpr int MenuDamagedFiles = 150;
constexpr int DamagedFilesPointer = 157;
constexpr int ResumeQuestion = 260;
constexpr int CaptionResume = 261;
constexpr int CaptionStartAfresh = 262;
constexpr int StoppingAfterDrive = 266;
constexpr int SourceStoppedAnswering = 270;
constexpr int NotAnswering = 271;
constexpr int CaptionGiveUp = 277;
constexpr int SourceIsBack = 281;
constexpr int CaptionTryAgain = 370;

// The client area the window's own controls are laid out in; with details the panel
// takes the room below, and the window starts this tall.
constexpr QSize ControlsSize(270, 201);
constexpr int HeightWithDetails = 440;
constexpr int LeastHeightWithDetails = 330;

// About 25 pictures a second: fast enough to look live, slow enough that a job of small
// blocks spends its time copying rather than painting.
constexpr std::chrono::milliseconds ScreenInterval{40};
constexpr std::chrono::milliseconds InputInterval{1};

const QString NotAvailable = QStringLiteral("N/A");
const QString Dash = QStringLiteral("-");
const QString NoTime = QStringLiteral("--:--:--");

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A menu caption as the log names it: "&Tools" reads "Tools", "&&" is an ampersand.
std::string MenuName(int id) {
    const std::string caption = Language().LoadString(id);
    std::string name;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const bool doubled = caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&';
        if (caption[i] != '&' || doubled)
            name += caption[i];
        i += doubled ? 1 : 0;
    }
    return name;
}

QString Count(std::int64_t value) {
    return Text(FormatCount(value));
}

std::string ReasonText(const FailureReason& reason) {
    return reason.stringId != 0 ? Language().LoadString(reason.stringId) : reason.systemText;
}

// The share copied in whole percent, rounded down: an unfinished rescue never reads 100%.
std::string WholePercent(std::int64_t part, std::int64_t whole) {
    const auto percent = whole > 0 ? static_cast<std::int64_t>(100.0L * part / whole) : 0;
    return FormatCount(part < whole ? std::min<std::int64_t>(percent, 99) : percent) + "%";
}

std::string LocalTime(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
    return QLocale()
        .toString(QDateTime::fromSecsSinceEpoch(seconds.count()), QLocale::ShortFormat)
        .toStdString();
}

// A fixed frame without details; with them the window can be resized and maximised.
Qt::WindowFlags Frame(bool details) {
    const Qt::WindowFlags common =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    return details ? common | Qt::WindowMaximizeButtonHint
                   : common | Qt::MSWindowsFixedSizeDialogHint;
}

} // namespace

frmProcess::frmProcess(QWidget* owner, std::string sourcePath, std::string destinationPath,
                       std::vector<std::int32_t> blockSizes)
    : frmProcess(owner, std::move(sourcePath), std::move(destinationPath), std::move(blockSizes),
                 WindowFileSystem()) {}

frmProcess::frmProcess(QWidget* owner, std::string sourcePath, std::string destinationPath,
                       std::vector<std::int32_t> blockSizes, FileSystem& files)
    : QDialog(owner, Frame(Options().Details)), m_sourcePath(std::move(sourcePath)),
      m_destinationPath(std::move(destinationPath)), m_blockSizes(std::move(blockSizes)),
      m_showDetails(Options().Details), m_files(files),
      m_rescue(std::in_place, *this, files, m_reading), m_pass(NotAvailable),
      m_blockSize(NotAvailable), m_processedText(NotAvailable), m_readErrors(NotAvailable) {
    setModal(true);
    BuildControls();
    LocalizeCaptions();
    ShowState();
}

frmProcess::~frmProcess() = default;

void frmProcess::BuildControls() {
    if (m_showDetails) {
        setMinimumSize(ControlsSize.width(), LeastHeightWithDetails);
        resize(ControlsSize.width(), HeightWithDetails);
    } else {
        setFixedSize(ControlsSize);
    }
    QFont windowFont(QStringLiteral("Sans Serif"), 8);
    windowFont.setStyleHint(QFont::SansSerif);
    setFont(windowFont);
    QFont valueFont = windowFont;
    valueFont.setBold(true);

    const auto makeLabel = [this, &valueFont](const char* name, QRect geometry, bool value) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(geometry);
        // A language file's text is shown as it stands, never as markup.
        label->setTextFormat(Qt::PlainText);
        if (value) {
            label->setFont(valueFont);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return label;
    };
    lblPassC = makeLabel("lblPassC", {4, 4, 80, 13}, false);
    lblPass = makeLabel("lblPass", {86, 4, 180, 13}, true);
    lblBlockSizeC = makeLabel("lblBlockSizeC", {4, 18, 80, 13}, false);
    lblBlockSize = makeLabel("lblBlockSize", {86, 18, 180, 13}, true);
    lblBlocksProcessedC = makeLabel("lblBlocksProcessedC", {4, 34, 80, 13}, false);
    lblBlocksProcessed = makeLabel("lblBlocksProcessed", {86, 34, 180, 13}, true);
    lblBlocksReadErrC = makeLabel("lblBlocksReadErrC", {4, 48, 80, 13}, false);
    lblBlocksReadErr = makeLabel("lblBlocksReadErr", {86, 48, 180, 13}, true);

    lstPasses = new QListWidget(this);
    lstPasses->setObjectName(QStringLiteral("lstPasses"));
    lstPasses->setGeometry(4, 66, 262, 82);
    lstPasses->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPasses->setUniformItemSizes(true);

    picMap = new FileMap(this);
    picMap->setObjectName(QStringLiteral("picMap"));
    picMap->setGeometry(4, 150, 262, 16);

    lblTime = makeLabel("lblTime", {4, 184, 97, 13}, false);

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(170, 174, 96, 23);
    // Cancel abandons the work, so it is never the default button: Enter (or the repeat of
    // the Enter that started the job) must not ask to abandon or close the window. Esc and
    // a click still press it.
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { m_rescue->Job().RequestCancel(); });
    // In the time's place, which a job that never started has none of.
    cmdTryAgain = new QPushButton(this);
    cmdTryAgain->setObjectName(QStringLiteral("cmdTryAgain"));
    cmdTryAgain->setGeometry(4, 174, 120, 23);
    cmdTryAgain->setAutoDefault(false);
    cmdTryAgain->hide();
    connect(cmdTryAgain, &QPushButton::clicked, this, &frmProcess::TryAgain);

    if (m_showDetails) {
        m_details = new DetailsPanel(this);
        m_details->setObjectName(QStringLiteral("fraDetails"));
        m_summary = new EndSummary(this);
        m_summary->setObjectName(QStringLiteral("fraSummary"));
        m_summary->hide();
        connect(m_summary, &EndSummary::showFilesClicked, this, &frmProcess::ShowTheFiles);
        connect(m_summary, &EndSummary::ready, this, [this] {
            GrowForSummary();
            NoticeUnseen(*this, Text(Language().LoadString(NoticeJobEnded)), m_summary->Text());
        });
        PlaceDetails();
    }
}

// The controls above keep their places; the details take the rest of the window, above the
// summary once there is one.
void frmProcess::PlaceDetails() {
    const int summary = m_summary->isVisible() ? m_summary->HeightFor(width()) : 0;
    m_details->setGeometry(0, ControlsSize.height(), width(),
                           std::max(0, height() - ControlsSize.height() - summary));
    m_summary->setGeometry(0, height() - summary, width(), summary);
}

void frmProcess::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_details)
        PlaceDetails();
}

void frmProcess::LocalizeCaptions() {
    const clsLanguage& language = Language();
    setWindowTitle(Text(language.LoadString(TitleProcess)));
    lblPassC->setText(Text(language.LoadString(CaptionPass)));
    lblBlockSizeC->setText(Text(language.LoadString(CaptionBlockSize)));
    lblBlocksProcessedC->setText(Text(language.LoadString(CaptionProcessed)));
    lblBlocksReadErrC->setText(Text(language.LoadString(CaptionReadErrors)));
    cmdCancel->setText(Text(language.LoadString(CaptionCancel)));
    cmdTryAgain->setText(Text(language.LoadString(CaptionTryAgain)));
    if (m_details) {
        m_details->LocalizeCaptions();
        FitDetailsWidth();
    }
}

// The controls above keep their places; the window grows only where a language's caption
// widens the panel.
void frmProcess::FitDetailsWidth() {
    const int least = std::max(ControlsSize.width(), m_details->LeastWidth());
    setMinimumWidth(least);
    if (width() < least)
        resize(least, height());
}

// The job starts once the window is on screen. Activation would be the natural moment,
// but some platforms never activate a window, so the first show queues the start instead;
// the queued call lets the window paint itself before the job takes over.
void frmProcess::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { StartJob(); }, Qt::QueuedConnection);
}

void frmProcess::StartJob() {
    if (m_closed)
        return;
    m_jobRunning = true;
    m_rescue->Job().RunJob(
        m_sourcePath, m_destinationPath, m_blockSizes,
        {.emptyDestination = Options().EmptyDestination,
         .flushingWrite = Options().FlushingWrite,
         .rescueMap = Options().RescueMap,
         .skipDamaged = Options().SkipDamaged,
         .filesFirst = Options().FilesFirst,
         .filesOnly = Options().FilesFirst && Options().FilesOnly,
         .outageLimit = std::chrono::seconds(std::max(Options().OutageLimit, 0)),
         .giveUpAfter = std::chrono::seconds(std::max(Options().GiveUpAfter, 0))});
    m_jobRunning = false;
    if (m_heldOwner) {
        m_heldOwner->setEnabled(true);
        m_heldOwner = nullptr;
    }
    if (m_bytesLost && !m_closed)
        PointToDamagedFiles();
    if (m_summary && m_jobFinished && !m_closed)
        ShowSummary();
    // Qt drops a second deleteLater of the same object, so the one held back is carried out
    // from the application object, once nothing of the job is left on the stack.
    if (m_deleteLater) {
        QMetaObject::invokeMethod(
            qApp, [window = QPointer<frmProcess>(this)] { delete window.data(); },
            Qt::QueuedConnection);
    }
}

// The job's stack frames refer to this window until RunJob returns, so a deleteLater that
// arrives through PumpEvents waits until then.
bool frmProcess::event(QEvent* event) {
    if (event->type() == QEvent::DeferredDelete && m_jobRunning) {
        m_deleteLater = true;
        return true;
    }
    return QDialog::event(event);
}

// The close box, Alt+F4 and CloseWindow all arrive here; the close is never refused.
void frmProcess::closeEvent(QCloseEvent* event) {
    WindowClosed();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

// done() and accept() close a dialog without a close event; they are closes all the same.
void frmProcess::done(int result) {
    WindowClosed();
    QDialog::done(result);
}

void frmProcess::reject() {
    cmdCancel->click();
}

void frmProcess::WindowClosed() {
    if (m_closed)
        return;
    m_closed = true;
    unsetCursor();
    m_rescue->Job().WindowClosed();
    // Closed while a read waits on the drive, the job returns only once the read has; until
    // then its owner takes no input, as while this window was showing, so that no second
    // job can start on top of this one.
    QWidget* owner = parentWidget();
    if (m_jobRunning && owner && owner->isEnabled()) {
        owner->setEnabled(false);
        m_heldOwner = owner;
    }
}

// A label repaints only when its text really changes, and the map only when its drawing did.
void frmProcess::ShowState() {
    lblPass->setText(m_pass);
    lblBlockSize->setText(m_blockSize);
    lblBlocksProcessed->setText(m_processed < 0
                                    ? m_processedText
                                    : Count(m_processed) + QLatin1Char('/') + Count(m_blockCount));
    lblBlocksReadErr->setText(m_readErrors);
    lblTime->setText(m_elapsedSeconds ? ElapsedTime(*m_elapsedSeconds) : NoTime);
    picMap->ShowDrawing();
    m_shownAt = std::chrono::steady_clock::now();
    if (m_details)
        m_details->Show();
}

void frmProcess::JobStarted(std::int64_t fileLength, int passTotal) {
    // Row 0 follows the pass under way, rows 1 to passTotal hold each pass's failures.
    m_fileLength = fileLength;
    picMap->SetScale(fileLength, passTotal + 1);
    picMap->Clear();
    if (m_details)
        m_details->JobStarted(fileLength);
    setCursor(Qt::WaitCursor);
    ShowState();
}

void frmProcess::PassStarting(int passNumber, int passTotal, std::int64_t blockSize) {
    m_passNumber = passNumber;
    m_pass = QStringLiteral("%1/%2").arg(passNumber).arg(passTotal);
    m_blockSize = Count(blockSize);
    m_processed = -1;
    m_processedText = Dash;
    m_readErrors = Dash;
    ShowState();
}

void frmProcess::PhaseStarting(Phase phase) {
    m_passInFileOrder = TraitsOf(phase).inFileOrder;
    if (m_details)
        m_details->PassStarting(TraitsOf(phase).triesFailed);
}

void frmProcess::CountsAsFailed(ByteRange range) {
    if (m_details)
        m_details->CountsAsFailed(range);
}

void frmProcess::FilesProgress(std::int64_t copied, std::int64_t total) {
    if (m_details)
        m_details->FilesProgress(copied, total);
}

void frmProcess::SlowAreasPending(std::int64_t count) {
    if (m_details)
        m_details->SlowAreasPending(count);
}

void frmProcess::CopiedBefore(const std::vector<ByteRange>& copied) {
    m_copiedBefore = copied;
    if (m_details) {
        for (const ByteRange& range : copied)
            m_details->CopiedBefore(range);
    }
}

void frmProcess::PassBegun(std::int64_t blockCount) {
    m_processed = 0;
    m_blockCount = blockCount;
    m_readErrors = QStringLiteral("0");
    picMap->Fill(0, 0, m_fileLength - 1, FileMap::Ink::Background);
    for (const ByteRange& range : std::exchange(m_copiedBefore, {}))
        picMap->Fill(0, range.start, range.End() - 1, FileMap::Ink::Foreground);
    ShowState();
}

void frmProcess::FiguresChanged(const JobFigures& figures) {
    m_figures = figures;
    if (m_details)
        m_details->FiguresChanged(figures);
}

void frmProcess::BlockFailed(int passNumber, std::int64_t /*blockNumber*/, ByteRange block,
                             std::int64_t readErrors) {
    m_readErrors = Count(readErrors);
    picMap->Fill(passNumber, block.start, block.End() - 1, FileMap::Ink::Foreground);
    if (m_details)
        m_details->BlockFailed(block);
    ShowState();
}

void frmProcess::BlockProcessed(std::int64_t blockNumber, std::int64_t blockCount, ByteRange block,
                                std::int64_t elapsedSeconds) {
    m_processed = blockNumber;
    m_blockCount = blockCount;
    m_elapsedSeconds = elapsedSeconds;
    picMap->Fill(0, 0, ProgressRowEnd(blockNumber, blockCount, block), FileMap::Ink::Foreground);
    if (m_details)
        m_details->BlockProcessed(block);
}

// The last byte the progress row fills. A pass that goes back and forth (a sweep from the
// far end of a skipped area, trimming from both edges) would fill the row to its far end at
// once; its share of blocks done shows how far it has got instead.
std::int64_t frmProcess::ProgressRowEnd(std::int64_t blockNumber, std::int64_t blockCount,
                                        ByteRange block) const {
    if (m_passInFileOrder || blockCount <= 0)
        return block.End() - 1;
    const double share =
        static_cast<double>(std::min(blockNumber, blockCount)) / static_cast<double>(blockCount);
    return static_cast<std::int64_t>(share * static_cast<double>(m_fileLength)) - 1;
}

void frmProcess::WaitingForRead(ByteRange block, std::int64_t waitedMilliseconds,
                                std::int64_t elapsedSeconds) {
    // The time shows from the first block on, and from then on it keeps counting.
    if (m_elapsedSeconds)
        m_elapsedSeconds = elapsedSeconds;
    if (m_details)
        m_details->WaitingForRead(block, waitedMilliseconds);
}

void frmProcess::StoppingAfterRead() {
    AddLogLine(StoppingAfterDrive, "", "", "");
    cmdCancel->setEnabled(false);
    ShowState();
}

// The message goes into the log once, Cancel becomes Give up (which asks nothing), and the
// blocks' figure counts the seconds.
void frmProcess::WaitingForSource(std::int64_t waitedSeconds) {
    if (!m_sourceWaited) {
        m_sourceWaited = true;
        const QString message = Text(Language().LoadString(SourceStoppedAnswering));
        AppendLogLine(*lstPasses, message, Options().MaxListBoxCount);
        cmdCancel->setText(Text(Language().LoadString(CaptionGiveUp)));
        NoticeUnseen(*this, message, QString());
    }
    m_processed = -1;
    m_processedText = Text(Language().LoadStringParam(NotAnswering, FormatCount(waitedSeconds)));
    if (m_details)
        m_details->SourceNotAnswering(waitedSeconds);
    ShowState();
}

void frmProcess::OutageEnded(bool sourceBack) {
    m_sourceWaited = false;
    cmdCancel->setText(Text(Language().LoadString(CaptionCancel)));
    if (m_details)
        m_details->SourceNotAnswering(-1);
    if (sourceBack)
        NoticeUnseen(*this, Text(Language().LoadString(SourceIsBack)), m_lastLogLine);
    ShowState();
}

// Read while the source no longer answered: the block is not known to be damaged.
void frmProcess::FailureWithdrawn(ByteRange block, std::int64_t readErrors) {
    m_readErrors = Count(readErrors);
    picMap->Fill(m_passNumber, block.start, block.End() - 1, FileMap::Ink::Background);
    if (m_details)
        m_details->FailureWithdrawn(block);
}

void frmProcess::PassEnded(std::int64_t blockCount) {
    m_processed = blockCount;
    m_blockCount = blockCount;
    ShowState();
}

void frmProcess::JobFinished(bool succeeded) {
    m_jobFinished = true;
    m_bytesLost = !succeeded;
    if (succeeded) {
        m_pass = Dash;
        m_blockSize = Dash;
        m_readErrors = Dash;
    }
    m_processed = -1;
    m_processedText = Dash;
    if (m_details)
        m_details->JobFinished();
    ShowState();
    if (lstPasses->count() > 0)
        lstPasses->setCurrentRow(lstPasses->count() - 1);
    unsetCursor();
    cmdCancel->setText(Text(Language().LoadString(CaptionClose)));
    // With details on, the notice waits for the summary, which says more.
    if (!m_summary)
        NoticeUnseen(*this, Text(Language().LoadString(NoticeJobEnded)), m_lastLogLine);
}

void frmProcess::ShowSummary() {
    m_summary->show();
    GrowForSummary();
    m_summary->Begin(
        {m_destinationPath, m_figures.unreadable, m_figures.sourceLength, m_figures.notTried},
        m_rescue->Job().KeptMapPath());
}

// The details keep the room they had; the window grows by what the summary needs beyond it.
void frmProcess::GrowForSummary() {
    const int summary = m_summary->HeightFor(width());
    const int details = m_details->height();
    setMinimumHeight(LeastHeightWithDetails + summary);
    resize(width(), ControlsSize.height() + details + summary);
    PlaceDetails();
}

// The copy's files, with the states its map gives them.
void frmProcess::ShowTheFiles() {
    frmFiles files(this, m_destinationPath, m_rescue->Job().KeptMapPath());
    files.exec();
}

void frmProcess::AddLogLine(int stringId, const std::string& param1, const std::string& param2,
                            const std::string& param3) {
    m_lastLogLine = Text(Language().LoadStringParam(stringId, param1, param2, param3));
    AppendLogLine(*lstPasses, m_lastLogLine, Options().MaxListBoxCount);
}

// Where the lost ranges are known, the files they hit can be named: the log's last line
// says where. It waits until the job has returned, by when its map is saved.
void frmProcess::PointToDamagedFiles() {
    if (m_rescue->Job().KeptMapPath().empty())
        return;
    AppendLogLine(*lstPasses,
                  Text(Language().LoadStringParam(DamagedFilesPointer, MenuName(MenuTools),
                                                  MenuName(MenuDamagedFiles))),
                  Options().MaxListBoxCount);
}

void frmProcess::AddLogLineWithReason(int stringId, const std::string& param1,
                                      const FailureReason& reason) {
    AddLogLine(stringId, param1, ReasonText(reason), "");
}

void frmProcess::ShowError(const JobError& error) {
    ShowState();
    std::string message = Language().LoadStringParam(error.stringId, error.param1);
    if (error.reason.Known())
        message += "\n" + ReasonText(error.reason);
    // An error while the job runs ends it.
    if (m_rescue->Job().Busy())
        NoticeUnseen(*this, Text(Language().LoadString(NoticeJobEnded)), Text(message));
    CustomBox(message, BoxStyle::IconError | BoxStyle::OkOnly, "", "", 0, this);
}

bool frmProcess::AskYesNo(int stringId) {
    ShowState();
    return CustomBox(Language().LoadString(stringId), BoxStyle::IconQuestion | BoxStyle::YesNo, "",
                     "", 0, this) == BoxResult::Yes;
}

ResumeChoice frmProcess::AskResume(const ResumeOffer& offer) {
    ShowState();
    const clsLanguage& language = Language();
    const std::string prompt = language.LoadStringParam(
        ResumeQuestion, WholePercent(offer.copiedBytes, offer.sourceLength),
        LocalTime(offer.stoppedAt));
    constexpr int CancelIndex = 2;
    switch (ChoiceBox(prompt,
                      {language.LoadString(CaptionResume), language.LoadString(CaptionStartAfresh),
                       language.LoadString(CaptionCancel)},
                      CancelIndex, this)) {
    case 0:
        return ResumeChoice::Resume;
    case 1:
        return ResumeChoice::StartAfresh;
    default:
        return ResumeChoice::Cancel;
    }
}

// Asking the system for input costs a system call of about 2 us, as much as a fifth of
// copying a 32 KiB block from the page cache. So the program's own pending work (repaints,
// queued calls) runs after every block, and the system is asked for input (clicks, keys,
// the close box) after the first block that ends a millisecond or more after it was last
// asked: far sooner than a person can notice, and after every block whenever blocks take
// longer than that, as they do on damaged media.
void frmProcess::PumpEvents() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_shownAt >= ScreenInterval)
        ShowState();
    if (now - m_inputPolledAt >= InputInterval) {
        m_inputPolledAt = now;
        QCoreApplication::processEvents();
    } else {
        QCoreApplication::sendPostedEvents();
    }
}

void frmProcess::CloseWindow() {
    close();
}

// The job has ended without touching anything: the log stays, Cancel closes the window, and
// Try again starts the job afresh, asking for the password again.
bool frmProcess::OfferTryAgain(const JobError& error) {
    AddLogLine(error.stringId, error.param1, "", "");
    lstPasses->setCurrentRow(lstPasses->count() - 1);
    ShowState();
    cmdCancel->setText(Text(Language().LoadString(CaptionClose)));
    lblTime->hide();
    cmdTryAgain->show();
    return true;
}

void frmProcess::TryAgain() {
    if (m_jobRunning || m_closed)
        return;
    cmdTryAgain->hide();
    lblTime->show();
    cmdCancel->setText(Text(Language().LoadString(CaptionCancel)));
    m_rescue.emplace(*this, m_files, m_reading);
    // Once the click has been handled, as the first start waits for the window's first paint.
    QMetaObject::invokeMethod(
        this, [this] { StartJob(); }, Qt::QueuedConnection);
}
