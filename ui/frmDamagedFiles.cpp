/*
 * Shows which files and file-system structures of an image are damaged, and lets the user copy or
 * save that list. The first show starts a DamageScan; a timer polls its file count until its
 * finished signal leads to ShowResult, which fills the two lists or shows the problem. The text
 * for the clipboard and the file comes from the scan's report through ListText, not from the rows
 * on screen. Until the scan is finished that text is empty and the copy and save buttons are
 * disabled.
 */
#include "ui/frmDamagedFiles.h"

#include "filesystems/DamageList.h"
#include "filesystems/DamageStringIds.h"
#include "lang/mdlLang.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "ui/DamageScan.h"
#include "ui/ElidedLabel.h"
#include "ui/ctlCmnDlg.h"
#include "ui/mdlCustomBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <limits>

namespace {

// String ids of the dialog's own texts.
constexpr int CaptionCancel = 2;
constexpr int CaptionClose = 8;
constexpr int CaptionProcessed = 73;
constexpr int WriteError = 94;
constexpr int Title = 151;
constexpr int ColumnPath = 152;
constexpr int ColumnSize = 153;
constexpr int ColumnBytesLost = 154;
constexpr int CaptionCopy = 155;
constexpr int CaptionSave = 156;
constexpr int ColumnStructure = 164;
constexpr int TablesAt = 165;
constexpr int PartitionTableAt = 166;

// Both lists share this layout, with the path or place in column 0. The header labels in
// LocalizeCaptions must follow the same order.
constexpr int SizeColumn = 1;
constexpr int BytesLostColumn = 2;
// Ten updates of the file count a second.
constexpr std::chrono::milliseconds ProgressInterval{100};

QString Text(int id) {
    return QString::fromStdString(Language().LoadString(id));
}

// A row that sorts its number columns by value, an unknown value (lost with the file's
// metadata, so possibly all of it) above every known one.
class EntryRow final : public QTreeWidgetItem {
public:
    // Passing the list to the base class appends the row to it at once, and the list owns the row
    // from then on.
    EntryRow(QTreeWidget* list, const QString& place, std::int64_t size, std::int64_t bytesLost)
        : QTreeWidgetItem(list) {
        setText(0, place);
        SetNumber(SizeColumn, size);
        SetNumber(BytesLostColumn, bytesLost);
    }

    // The tree widget sorts with this operator. Comparing the shown texts would put "10" before
    // "9", so the number columns compare the values stored under Qt::UserRole. A row outside a
    // tree has no sort column and compares by place.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == SizeColumn || column == BytesLostColumn)
            return data(column, Qt::UserRole).toLongLong() <
                   other.data(column, Qt::UserRole).toLongLong();
        // Case is ignored first and decides only between names that are otherwise equal: "A.txt"
        // and "a.txt" compare as 0 here, then "A.txt" comes first by character code. This keeps
        // the order of such pairs fixed.
        const int order = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text(0) < other.text(0);
    }

private:
    // Stores the number twice, as text to show and as a key to sort by. A negative value means
    // unknown: it shows "?" and gets the largest qint64 as its key, so it comes first in
    // descending order.
    void SetNumber(int column, std::int64_t value) {
        setText(column,
                value < 0 ? QStringLiteral("?") : QString::fromStdString(FormatCount(value)));
        setData(
            column, Qt::UserRole,
            QVariant::fromValue<qint64>(value < 0 ? std::numeric_limits<qint64>::max() : value));
        setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
};

// What a structure's row names: the folder or system file, or where its blocks lie.
QString StructurePlace(const DamageReport& report, const DamagedEntry& entry) {
    const QString path = QString::fromStdString(EntryPath(report, entry));
    switch (entry.kind) {
    case EntryKind::Directory:
        // The slash tells a folder from a system file of the same form: "a/b" is shown as "a/b/".
        return path + QLatin1Char('/');
    case EntryKind::MetadataBlocks:
        // Blocks and partition tables are named by their offset in a translated sentence, and the
        // path is not used for them.
        return QString::fromStdString(
            Language().LoadStringParam(TablesAt, FormatCount(entry.offset)));
    case EntryKind::PartitionTable:
        return QString::fromStdString(
            Language().LoadStringParam(PartitionTableAt, FormatCount(entry.offset)));
    // These kinds are listed instead of using a default, so a compiler can warn when a new kind is
    // not handled here.
    case EntryKind::File:
    case EntryKind::SystemFile:
        break;
    }
    return path;
}

QTreeWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    // Every row is a single line, and telling the view so spares it measuring each row of a long
    // list.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The stretch goes to the path in column 0 instead of the last column; the number columns take
    // just the width of their contents.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(BytesLostColumn, QHeaderView::ResizeToContents);
    list->setSortingEnabled(true);
    // The heaviest losses come first, with the unknown ones above them. A click on a header
    // changes this.
    list->sortByColumn(BytesLostColumn, Qt::DescendingOrder);
    return list;
}

} // namespace

// An empty mapPath is passed on to the scan as it is. The scan, the timer and the save dialog are
// children of this window and are deleted with it.
frmDamagedFiles::frmDamagedFiles(QWidget* owner, std::string imagePath, std::string mapPath)
    : QDialog(owner), m_imagePath(std::move(imagePath)), m_mapPath(std::move(mapPath)),
      m_scan(new DamageScan(this)), m_progressTimer(new QTimer(this)),
      cmnSave(new ctlCmnDlg(this)) {
    setObjectName(QStringLiteral("frmDamagedFiles"));
    setModal(true);
    // Must come before LocalizeCaptions, which writes to the controls created here.
    BuildControls();
    LocalizeCaptions();
    resize(640, 420);
    connect(m_scan, &DamageScan::finished, this, &frmDamagedFiles::ShowResult);
    connect(m_progressTimer, &QTimer::timeout, this, &frmDamagedFiles::ShowProgress);
}

frmDamagedFiles::~frmDamagedFiles() = default;

void frmDamagedFiles::BuildControls() {
    const auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        // Paths and language files are shown as they stand, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    lblImage = new ElidedLabel(this);
    lblImage->setObjectName(QStringLiteral("lblImage"));
    lblImage->SetFullText(QString::fromStdString(m_imagePath));
    lblStatus = makeLabel("lblStatus");
    prgScan = new QProgressBar(this);
    prgScan->setObjectName(QStringLiteral("prgScan"));
    prgScan->setRange(0, 0); // how much is left is not known before the end
    prgScan->setTextVisible(false);
    tvwFiles = MakeList(this, "tvwFiles");
    tvwStructures = MakeList(this, "tvwStructures");
    tvwStructures->setMaximumHeight(100);
    // Shown by ShowResult only if structures were hit, so in other cases the file list has the
    // room.
    tvwStructures->hide();
    lblPartial = makeLabel("lblPartial");
    lblPartial->hide();

    const auto makeButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        // In a QDialog a push button is auto-default, and Enter would press one even with the
        // focus in a list.
        button->setAutoDefault(false);
        return button;
    };
    cmdCopy = makeButton("cmdCopy");
    cmdSave = makeButton("cmdSave");
    cmdClose = makeButton("cmdClose");
    // Nothing can be copied or saved before ShowResult has a list.
    cmdCopy->setEnabled(false);
    cmdSave->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdSave);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblImage);
    layout->addWidget(lblStatus);
    layout->addWidget(prgScan);
    // The stretch of 1 gives all extra height to the file list.
    layout->addWidget(tvwFiles, 1);
    layout->addWidget(tvwStructures);
    layout->addWidget(lblPartial);
    layout->addLayout(buttons);

    connect(cmdCopy, &QPushButton::clicked, this, &frmDamagedFiles::CopyCommand);
    connect(cmdSave, &QPushButton::clicked, this, &frmDamagedFiles::SaveCommand);
    connect(cmdClose, &QPushButton::clicked, this, &frmDamagedFiles::CloseCommand);
}

void frmDamagedFiles::LocalizeCaptions() {
    setWindowTitle(Text(Title));
    tvwFiles->setHeaderLabels({Text(ColumnPath), Text(ColumnSize), Text(ColumnBytesLost)});
    tvwStructures->setHeaderLabels(
        {Text(ColumnStructure), Text(ColumnSize), Text(ColumnBytesLost)});
    cmdCopy->setText(Text(CaptionCopy));
    cmdSave->setText(Text(CaptionSave));
    // The button starts as Cancel because the scan runs from the first show; ShowResult renames it
    // to Close.
    cmdClose->setText(Text(CaptionCancel));
}

// The check starts once the window is on screen, so that it shows while the check runs.
void frmDamagedFiles::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started)
        return;
    // A window can be shown more than once, for example after being hidden; the flag keeps a later
    // show from starting a second scan.
    m_started = true;
    m_scan->Start(m_imagePath, m_mapPath);
    // Shows a count right away, instead of an empty line until the first tick 100 ms later.
    ShowProgress();
    m_progressTimer->start(ProgressInterval);
}

void frmDamagedFiles::ShowProgress() {
    // The count is fetched by the timer and not sent for each file, so the label's update rate
    // does not depend on how fast the scan goes.
    lblStatus->setText(Text(CaptionProcessed) + QLatin1Char(' ') +
                       QString::fromStdString(FormatCount(m_scan->FilesVisited())));
}

void frmDamagedFiles::ShowResult() {
    // Stopped first, as a later tick would write the file count over the result in lblStatus.
    m_progressTimer->stop();
    prgScan->hide();
    cmdClose->setText(Text(CaptionClose));
    const DamagedFilesOfImage& result = m_scan->Result();
    const DamageReport& report = result.report;
    // With a problem there is no list: the message is all that is shown, and the return leaves
    // copy and save disabled and the structure list hidden.
    if (result.problemId != 0) {
        lblStatus->setText(QString::fromStdString(
            Language().LoadStringParam(result.problemId, result.problemParam)));
        return;
    }
    // Rows are added unsorted: sorting after each one would cost a sort per row.
    for (QTreeWidget* list : {tvwFiles, tvwStructures})
        list->setSortingEnabled(false);
    for (const DamagedEntry& entry : report.files)
        new EntryRow(tvwFiles, QString::fromStdString(EntryPath(report, entry)), entry.size,
                     entry.bytesLost);
    for (const DamagedEntry& entry : report.structures)
        new EntryRow(tvwStructures, StructurePlace(report, entry), entry.size, entry.bytesLost);
    // Switching sorting back on sorts the rows once, by the column and direction of the header.
    for (QTreeWidget* list : {tvwFiles, tvwStructures})
        list->setSortingEnabled(true);
    tvwStructures->setVisible(!report.structures.empty());

    // Notes tell why the list may be incomplete, one to a line.
    QStringList notes;
    for (const int note : PartialNotes(report.partialReasons))
        notes << Text(note);
    if (result.neverTried > 0)
        notes << QString::fromStdString(
            Language().LoadStringParam(DamageStringId::NeverTried, FormatCount(result.neverTried)));
    lblPartial->setText(notes.join(QLatin1Char('\n')));
    lblPartial->setVisible(!notes.isEmpty());
    // The message that nothing is damaged needs two empty lists and no notes. With empty lists and
    // one note the status line is hidden and only the note shows, since an incomplete check cannot
    // vouch for the rest.
    const bool nothing = report.files.empty() && report.structures.empty();
    lblStatus->setText(nothing && notes.isEmpty() ? Text(DamageStringId::NothingDamaged)
                                                  : QString());
    lblStatus->setVisible(!lblStatus->text().isEmpty());
    // ListText is empty while Running() is true, so this relies on the scan no longer counting as
    // running when finished arrives. A note alone makes the text non-empty and enables both
    // buttons.
    cmdCopy->setEnabled(!ListText().isEmpty());
    cmdSave->setEnabled(cmdCopy->isEnabled());
}

QString frmDamagedFiles::ListText() const {
    // Neither a running scan nor one that ended with a problem has a list to give out.
    if (m_scan->Running() || m_scan->Result().problemId != 0)
        return {};
    // Built from the report, so the sort order and selection on screen do not change the text.
    const DamageReport& report = m_scan->Result().report;
    QString text = QString::fromStdString(DamageListText(report));
    for (const int note : PartialNotes(report.partialReasons))
        text += QStringLiteral("# ") + Text(note) + QLatin1Char('\n');
    return text;
}

bool frmDamagedFiles::SaveList(const std::string& path) const {
    // The list is small and the image may be all that is left of the medium: a slip in the
    // file chooser must not replace the image, its map or a drive with a few lines of text.
    FileSystem& files = LocalFileSystem();
    // A new name or an existing regular file is accepted; folders, devices and other kinds are
    // refused. The map is compared by the path in the scan's result because m_mapPath may be
    // empty.
    const FileKind kind = files.Kind(path);
    if ((kind != FileKind::Missing && kind != FileKind::RegularFile) ||
        files.SameFile(path, m_imagePath) || files.SameFile(path, m_scan->Result().mapPath))
        return false;
    // Anything but Replaced counts as not written, and the caller gets false as for a refused
    // path.
    return ReplaceFileAtomically(path, ListText().toStdString()) == ReplaceResult::Replaced;
}

void frmDamagedFiles::CopyCommand() {
    // Copies the whole list, not just the selected rows.
    QGuiApplication::clipboard()->setText(ListText());
}

void frmDamagedFiles::SaveCommand() {
    cmnSave->Filter = QStringLiteral("Text files|*.txt|All files|*.*");
    cmnSave->DefaultExt = QStringLiteral("txt");
    cmnSave->flags =
        ctlCmnDlg::OFN_OVERWRITEPROMPT | ctlCmnDlg::OFN_HIDEREADONLY | ctlCmnDlg::OFN_PATHMUSTEXIST;
    // The name is proposed only the first time: "disc.img" gives "disc.img.damaged.txt". The
    // dialog object lives as long as the window, so a later save starts from the name chosen
    // before.
    if (cmnSave->FileName().isEmpty())
        cmnSave->SetFileName(QString::fromStdString(m_imagePath + ".damaged.txt"));
    cmnSave->ShowSave();
    // Covers a cancelled dialog as well as a failed one; both end without a message.
    if (cmnSave->LastError() != 0)
        return;
    // A refused target and a failed write both lead to the same error box.
    if (!SaveList(cmnSave->FileName().toStdString()))
        CustomBox(Language().LoadString(WriteError), BoxStyle::IconError | BoxStyle::OkOnly, "", "",
                  0, this);
}

// Cancel stops the check and shows what it found so far; at the end the button closes.
void frmDamagedFiles::CloseCommand() {
    // The window stays open here. The finished signal brings up the partial result, and the next
    // click then closes.
    if (m_scan->Running())
        m_scan->Cancel();
    else
        accept();
}
