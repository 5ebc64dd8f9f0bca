#include "ui/DetailsPanel.h"

#include "lang/LanguageWords.h"
#include "lang/TextExpansion.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"
#include "ui/FileGrid.h"
#include "ui/MapLegend.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace {

// String ids of the panel's texts.
constexpr int CaptionCopied = 130;
constexpr int PatternOf = 131;
constexpr int CaptionRate = 132;
constexpr int PatternRate = 133;
constexpr int CaptionTimeLeft = 134;
constexpr int TextUnknown = 135;
constexpr int CaptionUnreadable = 136;
constexpr int PatternWaiting = 137;
constexpr int LegendCopied = 138; // then failed, not tried and being read
constexpr int LegendNames = 4;
constexpr int NameMap = 142;
constexpr int PatternMap = 143;
constexpr int CaptionSlowAreas = 146;
constexpr int CaptionFiles = 200;
constexpr int PatternNotAnswering = 271;
constexpr int PatternOfBytes = 312;

constexpr int Margin = 4;
constexpr int ColumnGap = 2;
constexpr int CaptionWidth = 80; // at least
constexpr int ValueWidth = 180;

// A read that takes longer than this is said to be waiting on the drive.
constexpr std::int64_t WaitingShownAfter = 2000; // ms
// Beyond this the estimate says nothing a person could use.
constexpr double LongestTimeLeft = 100000.0 * 3600.0; // s

const QString NotAvailable = QStringLiteral("N/A");
const QString Dash = QStringLiteral("-");

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string Fill(const std::string& pattern, const QString& first, const QString& second = {}) {
    return ReplaceEscapesAndPlaceholders(pattern, first.toStdString(), second.toStdString(), "");
}

} // namespace

DetailsPanel::DetailsPanel(QWidget* parent) : QWidget(parent) {
    BuildControls();
    LocalizeCaptions();
    for (QLabel* value : {lblCopied, lblRate, lblTimeLeft, lblUnreadable})
        value->setText(NotAvailable);
}

void DetailsPanel::BuildControls() {
    auto* layout = new QGridLayout(this);
    // The same columns as the window's controls above: captions from x = 4, 80 wide (wider
    // where a language's caption needs it), values 180 wide and right-aligned; the grid takes
    // whatever room is left.
    layout->setContentsMargins(Margin, 0, Margin, 4);
    layout->setHorizontalSpacing(ColumnGap);
    layout->setVerticalSpacing(1);
    layout->setColumnMinimumWidth(0, CaptionWidth);
    layout->setColumnMinimumWidth(1, ValueWidth);
    layout->setColumnStretch(2, 1);

    AddValue(lblCopiedC, "lblCopiedC", lblCopied, "lblCopied", 0);
    AddValue(lblRateC, "lblRateC", lblRate, "lblRate", 1);
    AddValue(lblTimeLeftC, "lblTimeLeftC", lblTimeLeft, "lblTimeLeft", 2);
    AddValue(lblUnreadableC, "lblUnreadableC", lblUnreadable, "lblUnreadable", 3);
    // Only while the job has slow zones left for later.
    AddValue(lblSlowAreasC, "lblSlowAreasC", lblSlowAreas, "lblSlowAreas", 4);
    // Only while the job reads the files first.
    AddValue(lblFilesC, "lblFilesC", lblFiles, "lblFiles", 5);
    for (QLabel* label : {lblSlowAreasC, lblSlowAreas, lblFilesC, lblFiles})
        label->hide();

    lblWaiting = new QLabel(this);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->setTextFormat(Qt::PlainText);
    lblWaiting->setFixedHeight(13);
    layout->addWidget(lblWaiting, 6, 0, 1, 3);

    picGrid = new FileGrid(this);
    picGrid->setObjectName(QStringLiteral("picGrid"));
    layout->addWidget(picGrid, 7, 0, 1, 3);
    layout->setRowStretch(7, 1);

    legend = new MapLegend(this);
    layout->addWidget(legend, 8, 0, 1, 3);
}

// A caption and its value, in the window's style: the value bold and right-aligned.
void DetailsPanel::AddValue(QLabel*& caption, const char* captionName, QLabel*& value,
                            const char* valueName, int row) {
    auto* grid = static_cast<QGridLayout*>(layout());
    caption = new QLabel(this);
    caption->setObjectName(QLatin1String(captionName));
    caption->setTextFormat(Qt::PlainText);
    caption->setFixedHeight(13);
    value = new QLabel(this);
    value->setObjectName(QLatin1String(valueName));
    value->setTextFormat(Qt::PlainText);
    value->setFixedSize(ValueWidth, 13);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
}

void DetailsPanel::LocalizeCaptions() {
    const clsLanguage& language = Language();
    lblCopiedC->setText(Text(language.LoadString(CaptionCopied)));
    lblRateC->setText(Text(language.LoadString(CaptionRate)));
    lblTimeLeftC->setText(Text(language.LoadString(CaptionTimeLeft)));
    lblUnreadableC->setText(Text(language.LoadString(CaptionUnreadable)));
    lblSlowAreasC->setText(Text(language.LoadString(CaptionSlowAreas)));
    lblFilesC->setText(Text(language.LoadString(CaptionFiles)));
    std::vector<QString> legendNames;
    for (int entry = 0; entry < LegendNames; ++entry)
        legendNames.push_back(Text(language.LoadString(LegendCopied + entry)));
    legend->SetNames(legendNames);
    FitCaptionColumn();
    picGrid->setAccessibleName(Text(language.LoadString(NameMap)));
    m_ofPattern = language.LoadString(PatternOf);
    m_ofBytesPattern = language.LoadString(PatternOfBytes);
    m_timeLeftWords.emplace(language);
    m_ratePattern = language.LoadString(PatternRate);
    m_waitingPattern = language.LoadString(PatternWaiting);
    m_notAnsweringPattern = language.LoadString(PatternNotAnswering);
    m_mapPattern = language.LoadString(PatternMap);
    m_unknown = Text(language.LoadString(TextUnknown));
    m_units = ByteUnitNames(language);
}

int DetailsPanel::LeastWidth() const {
    const auto* grid = static_cast<const QGridLayout*>(layout());
    return Margin + grid->columnMinimumWidth(0) + ColumnGap + ValueWidth + Margin;
}

void DetailsPanel::FitCaptionColumn() {
    int widest = CaptionWidth;
    for (const QLabel* caption :
         {lblCopiedC, lblRateC, lblTimeLeftC, lblUnreadableC, lblSlowAreasC, lblFilesC})
        widest = std::max(widest, caption->fontMetrics().horizontalAdvance(caption->text()));
    static_cast<QGridLayout*>(layout())->setColumnMinimumWidth(0, widest);
}

void DetailsPanel::JobStarted(std::int64_t fileLength) {
    m_started = true;
    m_finished = false;
    m_passTriesFailed = false;
    m_blockFailed = false;
    m_figures = {.sourceLength = fileLength, .notTried = fileLength};
    m_waited = -1;
    m_slowAreas = 0;
    m_filesCopied = 0;
    m_filesTotal = 0;
    picGrid->Reset(fileLength);
}

void DetailsPanel::SlowAreasPending(std::int64_t count) {
    m_slowAreas = count;
}

void DetailsPanel::FilesProgress(std::int64_t copied, std::int64_t total) {
    m_filesCopied = copied;
    m_filesTotal = total;
}

void DetailsPanel::CopiedBefore(ByteRange range) {
    picGrid->MarkCopied(range.start, range.length, false);
}

void DetailsPanel::CountsAsFailed(ByteRange range) {
    picGrid->MarkFailed(range.start, range.length);
}

void DetailsPanel::PassStarting(bool triesFailed) {
    m_passTriesFailed = triesFailed;
}

// A pass that reads what was not tried yet marks its failures; one that tries what failed
// before changes nothing on the map when a piece fails again.
void DetailsPanel::BlockFailed(ByteRange block) {
    m_blockFailed = true;
    if (!m_passTriesFailed)
        picGrid->MarkFailed(block.start, block.length);
}

void DetailsPanel::BlockProcessed(ByteRange block) {
    if (m_waited >= 0) {
        m_waited = -1;
        picGrid->SetBeingRead(0, 0);
    }
    if (m_blockFailed) {
        m_blockFailed = false;
        return;
    }
    picGrid->MarkCopied(block.start, block.length, m_passTriesFailed);
}

void DetailsPanel::WaitingForRead(ByteRange block, std::int64_t waitedMilliseconds) {
    m_waited = waitedMilliseconds;
    picGrid->SetBeingRead(block.start, block.length);
}

void DetailsPanel::SourceNotAnswering(std::int64_t seconds) {
    m_notAnswering = seconds;
}

void DetailsPanel::FailureWithdrawn(ByteRange block) {
    if (!m_passTriesFailed)
        picGrid->MarkNotTried(block.start, block.length);
}

void DetailsPanel::JobFinished() {
    m_finished = true;
    m_waited = -1;
    picGrid->SetBeingRead(0, 0);
}

QString DetailsPanel::Bytes(double bytes) const {
    return Text(FormatBytes(bytes, m_units));
}

// Rounded figures that would read as all copied while bytes are missing show every byte.
QString DetailsPanel::CopiedText(const QString& copied) const {
    const QString length = Bytes(static_cast<double>(m_figures.sourceLength));
    if (copied == length && m_figures.copied < m_figures.sourceLength)
        return Text(ReplaceEscapesAndPlaceholders(m_ofBytesPattern, FormatCount(m_figures.copied),
                                                  FormatCount(m_figures.sourceLength), ""));
    return Text(Fill(m_ofPattern, copied, length));
}

// A screen reader reads the value with its caption: "Rate: 12.3 MB/s".
void DetailsPanel::ShowValue(QLabel& value, const QLabel& caption, const QString& text) {
    if (value.text() == text)
        return;
    value.setText(text);
    value.setAccessibleName(caption.text() + QLatin1Char(' ') + text);
}

void DetailsPanel::Show() {
    if (!m_started)
        return;
    const QString copied = Bytes(static_cast<double>(m_figures.copied));
    const QString unreadable = Bytes(static_cast<double>(m_figures.unreadable));
    ShowValue(*lblCopied, *lblCopiedC, CopiedText(copied));
    ShowValue(*lblUnreadable, *lblUnreadableC, unreadable);
    const bool slowAreas = m_slowAreas > 0 && !m_finished;
    if (slowAreas)
        ShowValue(*lblSlowAreas, *lblSlowAreasC, QString::number(m_slowAreas));
    lblSlowAreasC->setVisible(slowAreas);
    lblSlowAreas->setVisible(slowAreas);
    const bool files = m_filesTotal > 0 && !m_finished;
    if (files)
        ShowValue(*lblFiles, *lblFilesC,
                  Text(Fill(m_ofPattern, Bytes(static_cast<double>(m_filesCopied)),
                            Bytes(static_cast<double>(m_filesTotal)))));
    lblFilesC->setVisible(files);
    lblFiles->setVisible(files);
    if (m_finished) {
        ShowValue(*lblRate, *lblRateC, Dash);
        ShowValue(*lblTimeLeft, *lblTimeLeftC, Dash);
    } else {
        const std::optional<double> rate = m_figures.rate;
        ShowValue(*lblRate, *lblRateC, rate ? Text(Fill(m_ratePattern, Bytes(*rate))) : m_unknown);
        const std::optional<TimeLeft> left = m_figures.timeLeft;
        ShowValue(*lblTimeLeft, *lblTimeLeftC,
                  left && left->mostSeconds <= LongestTimeLeft
                      ? Text(m_timeLeftWords->Span(left->fewestSeconds, left->mostSeconds))
                      : m_unknown);
    }
    const QString waiting = m_notAnswering >= 0
                                ? Text(Fill(m_notAnsweringPattern, QString::number(m_notAnswering)))
                            : m_waited >= WaitingShownAfter
                                ? Text(Fill(m_waitingPattern, QString::number(m_waited / 1000)))
                                : QString();
    if (lblWaiting->text() != waiting) {
        lblWaiting->setText(waiting);
        lblWaiting->setAccessibleName(waiting);
    }
    picGrid->ShowDrawing();
    const QString description = Text(Fill(m_mapPattern, copied, unreadable));
    if (picGrid->accessibleDescription() != description)
        picGrid->setAccessibleDescription(description);
}
