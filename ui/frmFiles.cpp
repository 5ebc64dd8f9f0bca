/*
 * Shows the contents of a disk image as a tree and starts the two jobs that write files out of it.
 * showEvent starts the loader, a timer calls TakeLoaded for each batch, and LoadFinished takes the
 * last one, turns sorting on and shows the counts or the problem. What later steps need is kept in
 * data roles on the tree items: sorting, the filter and Selections read those, not the displayed
 * text. Copying and the search by content both go through RunBehindProgress, which holds the
 * caller in a nested event loop until the job reports its end, and a summary box follows.
 */
#include "ui/frmFiles.h"

#include "carving/CarvingStringIds.h"
#include "filesystems/DamageStringIds.h"
#include "filesystems/FileStateStringIds.h"
#include "lang/LanguageWords.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"
#include "ui/CarveRun.h"
#include "ui/CopyOutRun.h"
#include "ui/ElidedLabel.h"
#include "ui/ImageTreeLoad.h"
#include "ui/mdlCustomBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// Ids handed to Text() and LoadString; the number alone picks the string, so it has to agree with
// the language's own numbering. StateDamaged does double duty: it is the text of the state column
// and also the word from which the mark on damaged copies is made.
constexpr int CaptionCancel = 2;
constexpr int CaptionClose = 8;
constexpr int Title = 211;
constexpr int ColumnName = 212;
constexpr int CaptionSameForAll = 213;
constexpr int ColumnModified = 214;
constexpr int ColumnState = 215;
constexpr int StateIntact = 216;
constexpr int StateDamaged = 217;
constexpr int StateUnknown = 218;
constexpr int CaptionDamagedOnly = 219;
constexpr int CaptionCopyTo = 220;
constexpr int CaptionMarkDamaged = 221;
constexpr int Reading = 222;
constexpr int FilesCopied = 223;
constexpr int PartialRemoved = 224;
constexpr int DamagedCopied = 226;
constexpr int ExistingQuestion = 227;
constexpr int CaptionReplace = 228;
constexpr int CaptionKeepBoth = 229;
constexpr int CaptionSkip = 230;
constexpr int NotReadable = 233;
constexpr int TargetUnwritable = 234;
constexpr int DamagedFilesHeader = 236;
constexpr int NoMapAllIntact = 237;
constexpr int CopyProgress = 238;
constexpr int Counts = 239;
constexpr int ColumnSize = 244;
constexpr int PartitionName = 251;
constexpr int ColumnLost = 325;
constexpr int StateContainsDamaged = 326;
constexpr int CaptionWithDeleted = 353;

// The order here is the order on screen: BuildControls sets the count to 5 and LocalizeCaptions
// lists the headers in the same sequence, so a new column has to be added in both, and in the list
// of columns sized to their contents.
enum Column { NameColumn, SizeColumn, LostColumn, ModifiedColumn, StateColumn };
// SortRole is stored in the column it sorts; the other roles are stored in NameColumn whatever
// they describe, and have to be read from there.
enum Role {
    VolumeRole = Qt::UserRole,
    PathRole,
    SortRole,
    DamagedRole, // it, or something below it, lost bytes or its metadata
    VolumeNodeRole,
    DeletedRole,
    FoundRole, // found by its content: a file of the target folder, not of the image
};

QString Text(int id) {
    return QString::fromStdString(Language().LoadString(id));
}

QString Text(int id, const std::string& param1, const std::string& param2 = {},
             const std::string& param3 = {}) {
    return QString::fromStdString(Language().LoadStringParam(id, param1, param2, param3));
}

// Deletion picks the wording within each state: an intact entry that is deleted reads as Deleted,
// not as intact. Unknown leaves the switch for the last return, which therefore also gives a text
// for a value outside the enumeration.
QString StateText(const ImageEntry& entry) {
    switch (entry.state) {
    case ImageEntryState::Intact:
        return Text(entry.deleted ? FileStateStringId::Deleted : StateIntact);
    case ImageEntryState::Damaged:
        return Text(entry.deleted ? FileStateStringId::DeletedDamaged : StateDamaged);
    case ImageEntryState::Unknown:
        break;
    }
    return Text(entry.deleted ? FileStateStringId::DeletedNotRecoverable : StateUnknown);
}

// Sorts by the value behind each column (bytes, seconds), not by the text shown; folders
// before files, and what was found by content after the image's own.
class FileItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Compares group first, then value, then name. The found flag and the folder test come before
    // the column, so they hold whichever column is sorted. Sizes of 900 and 10000 bytes compare as
    // numbers, where their texts would compare digit by digit; two files of 4096 bytes each fall
    // through to their names.
    bool operator<(const QTreeWidgetItem& other) const override {
        const bool found = data(NameColumn, FoundRole).toBool();
        if (found != other.data(NameColumn, FoundRole).toBool())
            return !found;
        // An item outside a tree has no sort column to ask for, so the name stands in.
        const int column = treeWidget() ? treeWidget()->sortColumn() : NameColumn;
        // The indicator policy doubles as the folder flag, which keeps an empty folder among the
        // folders. Code that creates items has to set ShowIndicator on folders for this to work.
        const bool folder = childIndicatorPolicy() == ShowIndicator;
        const bool otherFolder = other.childIndicatorPolicy() == ShowIndicator;
        if (folder != otherFolder)
            return folder;
        const QVariant mine = data(column, SortRole);
        const QVariant theirs = other.data(column, SortRole);
        if (mine.isValid() && theirs.isValid() && mine != theirs)
            return mine.toLongLong() < theirs.toLongLong();
        return text(NameColumn).localeAwareCompare(other.text(NameColumn)) < 0;
    }
};

// done of total, in thousandths, short of the whole until the work has ended.
int Share(std::int64_t done, std::int64_t total) {
    // 512 of 2048 gives 250, and 2048 of 2048 gives 999 rather than 1000: a QProgressDialog resets
    // and hides itself on reaching its maximum, while the work may still be finishing. The divisor
    // is at least 1, so a total not yet known, 0, does not divide by zero.
    return static_cast<int>(
        std::min<std::int64_t>(done * 1000 / std::max<std::int64_t>(total, 1), 999));
}

// Work off the window's thread (a CopyOutRun, a CarveRun) behind a progress box with Cancel:
// start begins it, now gives the box's value (thousandths) and text every 100 ms; returns once
// the work has finished.
template <typename Run>
void RunBehindProgress(QWidget* owner, const QString& name, const QString& title, Run& run,
                       const std::function<void()>& start,
                       const std::function<std::pair<int, QString>()>& now) {
    QProgressDialog progress(owner);
    progress.setObjectName(name);
    progress.setWindowTitle(title);
    progress.setCancelButtonText(Text(CaptionCancel));
    progress.setRange(0, 1000);
    // Work expected to end within 300 ms does not flash a box on the screen.
    progress.setMinimumDuration(300);
    QEventLoop done;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        const auto [value, text] = now();
        progress.setValue(value);
        progress.setLabelText(text);
    });
    // Cancel only asks the run to stop. The loop below still waits for finished, so the run and
    // what its callbacks refer to stay alive until the work has really ended.
    QObject::connect(&progress, &QProgressDialog::canceled, &run, &Run::Cancel);
    // Connected before start, so that the end of a very short run is not missed. The signal has to
    // arrive through the event loop: a quit called before exec has no effect, and exec would then
    // wait on.
    QObject::connect(&run, &Run::finished, &done, &QEventLoop::quit);
    start();
    tick.start(100);
    done.exec();
    tick.stop();
    progress.reset();
}

// As wide as the warning's icon, so that every name starts at one place.
const QIcon& NoIcon() {
    // Made once, at the first call, and shared from then on. It asks the application's style for
    // the icon size, so the first call needs a running QApplication.
    static const QIcon none = [] {
        const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        QPixmap blank(side, side);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }();
    return none;
}

// What a file lost, in bytes and as a share of it, and an icon on its name that says it is
// damaged or of unknown state: a photo with one lost sector may still open, one with half of
// it lost will not.
void ShowLoss(QTreeWidgetItem& item, ImageEntryState state, std::int64_t bytesLost,
              std::int64_t size, const std::vector<std::string>& units) {
    // The state matters here only when it is Unknown; otherwise the number of bytes lost decides.
    // Of a file of 1,048,576 bytes, 524,288 lost shows as 50%, while 512 lost is about 0.05% and
    // shows as <1%, since rounding it to 0% would read as no loss.
    const QLocale locale;
    item.setTextAlignment(LostColumn, Qt::AlignRight | Qt::AlignVCenter);
    if (state == ImageEntryState::Unknown) {
        item.setText(LostColumn, QStringLiteral("?"));
        item.setIcon(NameColumn,
                     QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion));
        return;
    }
    if (bytesLost <= 0) {
        item.setIcon(NameColumn, NoIcon());
        return;
    }
    // A size of 0 with bytes lost counts as wholly lost, which also avoids dividing by zero.
    const double share =
        size > 0 ? 100.0 * static_cast<double>(bytesLost) / static_cast<double>(size) : 100.0;
    const QString percent = share < 1.0 ? QLatin1Char('<') + locale.toString(1) + locale.percent()
                                        : locale.toString(std::lround(share)) + locale.percent();
    item.setText(LostColumn,
                 QString::fromStdString(FormatBytes(static_cast<double>(bytesLost), units)) +
                     QStringLiteral(" (") + percent + QLatin1Char(')'));
    item.setData(LostColumn, SortRole, QVariant::fromValue<qlonglong>(bytesLost));
    item.setIcon(NameColumn, QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

// Leaves the item itself as it is and sets only what lies below it. With hide false it shows all
// of it again, so one walk serves both positions of the check box. A parent stays visible for a
// damaged child because the child's DamagedRole was also set on its ancestors.
void HideUndamagedBelow(QTreeWidgetItem& item, bool hide) {
    for (int index = 0; index < item.childCount(); ++index) {
        QTreeWidgetItem& child = *item.child(index);
        child.setHidden(hide && !child.data(NameColumn, DamagedRole).toBool());
        HideUndamagedBelow(child, hide);
    }
}

// Nothing is shown of an item whose ancestor is selected too: the ancestor copies it.
bool AncestorSelected(const QTreeWidgetItem* item) {
    // Starts at the parent, so the item's own selection does not count, and goes up to the top: a
    // folder selected several levels higher covers the item just as well.
    for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
        if (up->isSelected())
            return true;
    return false;
}

} // namespace

// Only sets things up; reading waits for showEvent. The loader and the timer are children of the
// dialog, which deletes them. Entries are fetched by a timer every 50 ms in batches, so that the
// window does not have to handle a signal for each of them.
frmFiles::frmFiles(QWidget* owner, std::string imagePath, std::string mapPath)
    : QDialog(owner), m_imagePath(std::move(imagePath)), m_mapPath(std::move(mapPath)),
      m_load(new ImageTreeLoad(this)), m_loadTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmFiles"));
    BuildControls();
    LocalizeCaptions();
    resize(680, 440);
    m_loadTimer->setInterval(50);
    connect(m_loadTimer, &QTimer::timeout, this, &frmFiles::TakeLoaded);
    connect(m_load, &ImageTreeLoad::finished, this, &frmFiles::LoadFinished);
}

frmFiles::~frmFiles() = default;

void frmFiles::BuildControls() {
    lblImage = new ElidedLabel(this);
    lblImage->setObjectName(QStringLiteral("lblImage"));
    lblImage->SetFullText(QString::fromStdString(m_imagePath));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    tvwFiles = new QTreeWidget(this);
    tvwFiles->setObjectName(QStringLiteral("tvwFiles"));
    tvwFiles->setColumnCount(5);
    tvwFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvwFiles->setUniformRowHeights(true);
    // Without this the state column, being last, would take the spare width that is meant for the
    // names.
    tvwFiles->header()->setStretchLastSection(false);
    tvwFiles->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (const int column : {SizeColumn, LostColumn, ModifiedColumn, StateColumn})
        tvwFiles->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    chkDamagedOnly = new QCheckBox(this);
    chkDamagedOnly->setObjectName(QStringLiteral("chkDamagedOnly"));
    chkMarkDamaged = new QCheckBox(this);
    chkMarkDamaged->setObjectName(QStringLiteral("chkMarkDamaged"));
    // A damaged file among the copies should look it at a glance, not only in the list.
    chkMarkDamaged->setChecked(true);
    chkWithDeleted = new QCheckBox(this);
    chkWithDeleted->setObjectName(QStringLiteral("chkWithDeleted"));
    cmdCopy = new QPushButton(this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    // Off until something is selected; the selection handler below switches it. The search by
    // content stays off until LoadFinished knows whether the image can be read.
    cmdCopy->setEnabled(false);
    cmdCarve = new QPushButton(this);
    cmdCarve->setObjectName(QStringLiteral("cmdCarve"));
    cmdCarve->setEnabled(false);
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // A QDialog makes its push buttons auto-default, and Enter pressed in the tree would then
    // press one of them.
    for (QPushButton* button : {cmdCopy, cmdCarve, cmdClose})
        button->setAutoDefault(false);

    auto* options = new QHBoxLayout;
    options->addWidget(chkDamagedOnly);
    options->addStretch();
    options->addWidget(cmdCarve);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(chkMarkDamaged);
    buttons->addWidget(chkWithDeleted);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblImage);
    layout->addWidget(tvwFiles, 1);
    layout->addLayout(options);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);

    connect(chkDamagedOnly, &QCheckBox::toggled, this, &frmFiles::ApplyFilter);
    connect(cmdCopy, &QPushButton::clicked, this, &frmFiles::CopyCommand);
    connect(cmdCarve, &QPushButton::clicked, this, &frmFiles::CarveCommand);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvwFiles, &QTreeWidget::itemSelectionChanged, this,
            [this] { cmdCopy->setEnabled(!tvwFiles->selectedItems().isEmpty()); });
}

// Needs the controls, so it runs after BuildControls.
void frmFiles::LocalizeCaptions() {
    setWindowTitle(Text(Title, std::filesystem::path(m_imagePath).filename().string()));
    tvwFiles->setHeaderLabels({Text(ColumnName), Text(ColumnSize), Text(ColumnLost),
                               Text(ColumnModified), Text(ColumnState)});
    chkDamagedOnly->setText(Text(CaptionDamagedOnly));
    // The caption shows the very mark the copies get: it is built from the same StateDamaged
    // string that CopySelectedTo hands to the run. Changing one without the other would make the
    // caption wrong.
    chkMarkDamaged->setText(
        Text(CaptionMarkDamaged, DamagedMark(Language().LoadString(StateDamaged))));
    chkWithDeleted->setText(Text(CaptionWithDeleted));
    cmdCopy->setText(Text(CaptionCopyTo));
    cmdCarve->setText(Text(CarvingStringId::FindCommand));
    cmdClose->setText(Text(CaptionClose));
    lblStatus->setText(Text(Reading));
}

void frmFiles::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again. A second start would read the image
    // once more into a tree that is already filled.
    if (m_started)
        return;
    m_started = true;
    m_load->Start(m_imagePath, m_mapPath);
    m_loadTimer->start();
}

// Moves what the loader has gathered since the last call into the tree. It runs on each tick and
// once more from LoadFinished. A parent has to arrive before its children, in an earlier batch or
// earlier in this one, because an entry whose parent id is not yet in m_items is placed at the top
// level.
void frmFiles::TakeLoaded() {
    std::vector<LoadedEntry> loaded = m_load->Take();
    if (loaded.empty())
        return;
    const std::vector<std::string> units = ByteUnitNames(Language());
    const QLocale locale;
    // Sorting as items arrive would sort the whole tree for each of them.
    const bool sorting = tvwFiles->isSortingEnabled();
    tvwFiles->setSortingEnabled(false);
    for (LoadedEntry& found : loaded) {
        const ImageEntry& entry = found.entry;
        const bool folder = entry.type == ImageEntryType::Folder;
        auto* item = new FileItem;
        // Shows the expander even on an empty folder, and is what FileItem's comparison takes as
        // the sign of a folder.
        item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        item->setText(NameColumn, found.volumeNode ? Text(PartitionName, entry.name)
                                                   : QString::fromStdString(entry.name));
        if (!folder) {
            item->setText(SizeColumn, QString::fromStdString(
                                          FormatBytes(static_cast<double>(entry.size), units)));
            item->setData(SizeColumn, SortRole, QVariant::fromValue<qlonglong>(entry.size));
            item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        // 0 stands for no time known: the cell stays empty and gets no sort value. Other values
        // are seconds since 1970 UTC, shown in local time.
        if (entry.modified != 0) {
            item->setText(ModifiedColumn,
                          locale.toString(QDateTime::fromSecsSinceEpoch(entry.modified),
                                          QLocale::ShortFormat));
            item->setData(ModifiedColumn, SortRole, QVariant::fromValue<qlonglong>(entry.modified));
        }
        if (!found.volumeNode) {
            item->setText(StateColumn, StateText(entry));
            ShowLoss(*item, entry.state, entry.bytesLost, entry.size, units);
        }
        if (entry.deleted)
            for (int column = 0; column < tvwFiles->columnCount(); ++column)
                item->setForeground(column,
                                    tvwFiles->palette().brush(QPalette::Disabled, QPalette::Text));
        // Together with the path and the two flags below, this is all Selections needs to tell the
        // copying which entry is meant. The volume is stored as qulonglong, a type QVariant holds
        // natively, and is read back with toULongLong.
        item->setData(NameColumn, VolumeRole, QVariant::fromValue<qulonglong>(found.volume));
        item->setData(NameColumn, PathRole, QString::fromStdString(found.path));
        item->setData(NameColumn, VolumeNodeRole, found.volumeNode);
        item->setData(NameColumn, DeletedRole, entry.deleted);
        m_severalVolumes = m_severalVolumes || found.volumeNode;
        const auto parent = m_items.find(found.parent);
        if (parent != m_items.end())
            parent->second->addChild(item);
        else
            tvwFiles->addTopLevelItem(item);
        // The tree owns the item; the map only finds it again by its id, for later children and
        // for the filter.
        m_items[found.id] = item;
        if (!folder && !found.volumeNode && !entry.deleted)
            ++m_files;
        // A damaged file marks every folder above it; what a deleted file lost is not what
        // the rescue lost of the files in use.
        if (entry.state != ImageEntryState::Intact && !found.volumeNode && !entry.deleted) {
            // Folders are marked but not counted, and a file of unknown state counts as damaged.
            // One damaged file in A/B raises the count by 1 and marks the file, B and A.
            m_damaged += folder ? 0 : 1;
            // Walks from the item to the top, which works only once the item has been attached to
            // its parent. Only a folder that still reads as intact is reworded, so a second
            // damaged file below it changes nothing more. Partition nodes have no state text and
            // get the role alone.
            for (QTreeWidgetItem* up = item; up != nullptr; up = up->parent()) {
                up->setData(NameColumn, DamagedRole, true);
                // A folder whose own entry is damaged keeps saying so.
                if (up != item && !up->data(NameColumn, VolumeNodeRole).toBool() &&
                    up->text(StateColumn) == Text(StateIntact))
                    up->setText(StateColumn, Text(StateContainsDamaged));
            }
        }
    }
    tvwFiles->setSortingEnabled(sorting);
    // New items arrive visible, and a folder hidden earlier may just have gained a damaged file,
    // so the filter is applied again over the whole tree.
    if (chkDamagedOnly->isChecked())
        ApplyFilter();
}

// Entries may have come in after the last tick, hence one more TakeLoaded once the timer has
// stopped. Sorting is turned on only after that, so the tree is sorted when it is complete.
void frmFiles::LoadFinished() {
    m_loadTimer->stop();
    TakeLoaded();
    tvwFiles->setSortingEnabled(true);
    tvwFiles->sortByColumn(NameColumn, Qt::AscendingOrder);
    // Content can be looked for wherever the image reads, the more so where no file system
    // does; not where the map would name the wrong bytes.
    cmdCarve->setEnabled(m_load->Problem() != DamageStringId::ImageUnreadable &&
                         m_load->Problem() != DamageStringId::MapNotFitting);
    // 0 means no problem; another value is itself the id of the message, with one parameter. The
    // message takes the place of the counts, while entries already read stay in the tree.
    if (m_load->Problem() != 0) {
        lblStatus->setText(Text(m_load->Problem(), m_load->ProblemParam()));
        return;
    }
    ShowCounts();
}

void frmFiles::ShowCounts() {
    QString status = Text(Counts, FormatCount(m_files), FormatCount(m_damaged));
    if (m_load->NoMap())
        status += QLatin1Char(' ') + Text(NoMapAllIntact, m_load->MapPath());
    lblStatus->setText(status);
}

// "Damaged only" hides every file that lost nothing and every folder with nothing damaged
// below it.
void frmFiles::ApplyFilter() {
    const bool damagedOnly = chkDamagedOnly->isChecked();
    // The map lists the image's items flat, so folders need no recursion. Files found by content
    // have no loading id and are not in it, which is why their node is walked separately below.
    for (const auto& [id, item] : m_items)
        item->setHidden(damagedOnly && !item->data(NameColumn, DamagedRole).toBool());
    if (m_foundNode != nullptr)
        HideUndamagedBelow(*m_foundNode, damagedOnly);
}

// Turns the selection into a list without overlaps: with a folder and a file inside it both
// selected, only the folder is returned, or the file would be copied twice. Items that the filter
// has hidden since they were selected are left out, and so are files found by content, which are
// not entries of the image.
std::vector<CopySelection> frmFiles::Selections() const {
    std::vector<CopySelection> selections;
    for (const QTreeWidgetItem* item : tvwFiles->selectedItems()) {
        if (AncestorSelected(item) || item->isHidden() ||
            item->data(NameColumn, FoundRole).toBool())
            continue;
        const auto volume =
            static_cast<std::size_t>(item->data(NameColumn, VolumeRole).toULongLong());
        const bool volumeNode = item->data(NameColumn, VolumeNodeRole).toBool();
        // A whole partition gets a folder of its own from PartitionFolder; other selections pass
        // an empty name there. The last value tells the copying that the entry selected is itself
        // a deleted one.
        selections.push_back({volume, item->data(NameColumn, PathRole).toString().toStdString(),
                              volumeNode ? PartitionFolder(volume) : "",
                              item->data(NameColumn, DeletedRole).toBool()});
    }
    return selections;
}

void frmFiles::CopyCommand() {
    // text() returns a copy, so removing the & of the shortcut changes the title of the chooser
    // and not the button. The folder is empty when the user cancels.
    const QString folder = QFileDialog::getExistingDirectory(this, cmdCopy->text().remove('&'));
    if (!folder.isEmpty())
        CopySelectedTo(folder);
}

void frmFiles::CopySelectedTo(const QString& folder) {
    const std::vector<CopySelection> selections = Selections();
    // Possible although the button is enabled: it only asks whether anything is selected, and that
    // may be just files found by content.
    if (selections.empty())
        return;
    // The question opens a message box, which Qt allows only on the GUI thread, so the run has to
    // call this back there. The callbacks refer to local variables, which is sound because
    // RunBehindProgress returns only after finished.
    CopyOutRun run([this](const std::string& path, bool& sameForAll) {
        return AskExisting(path, sameForAll);
    });
    RunBehindProgress(
        this, QStringLiteral("dlgCopyProgress"), cmdCopy->text().remove(QLatin1Char('&')), run,
        [&] {
            // The check boxes are read once, here; changing them during the run does not affect
            // it.
            run.Start(m_imagePath, m_mapPath, selections, folder.toStdString(),
                      {chkMarkDamaged->isChecked(), Language().LoadString(DamagedFilesHeader),
                       chkWithDeleted->isChecked(), Language().LoadString(StateDamaged)});
        },
        [&] {
            return std::pair(Share(run.BytesDone(), run.BytesTotal()),
                             Text(CopyProgress, FormatCount(run.FilesDone()),
                                  FormatCount(run.FilesTotal()), FormatCount(run.BytesDone())));
        });
    ShowSummary(run.Outcome(), folder);
}

// Both Replace and Keep both have the accept role, so the answer is told by comparing the button
// clicked, not by its role. Enter keeps both files and Escape skips; neither touches the file
// already there. The check box counts with whichever button is used, and is read before the box
// that owns it goes away.
CopyOutHost::Existing frmFiles::AskExisting(const std::string& path, bool& sameForAll) {
    QMessageBox box(QMessageBox::Question, windowTitle(), Text(ExistingQuestion, path),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("boxExisting"));
    QAbstractButton* replace = box.addButton(Text(CaptionReplace), QMessageBox::AcceptRole);
    QAbstractButton* keepBoth = box.addButton(Text(CaptionKeepBoth), QMessageBox::AcceptRole);
    QAbstractButton* skip = box.addButton(Text(CaptionSkip), QMessageBox::RejectRole);
    box.setDefaultButton(static_cast<QPushButton*>(keepBoth));
    box.setEscapeButton(skip);
    auto* sameForAllBox = new QCheckBox(Text(CaptionSameForAll), &box);
    box.setCheckBox(sameForAllBox);
    box.exec();
    sameForAll = sameForAllBox->isChecked();
    if (box.clickedButton() == replace)
        return CopyOutHost::Existing::Replace;
    return box.clickedButton() == keepBoth ? CopyOutHost::Existing::KeepBoth
                                           : CopyOutHost::Existing::Skip;
}

// One line for the counts, then one for each thing worth knowing, so a clean copy gives a single
// line.
void frmFiles::ShowSummary(const CopyOutOutcome& outcome, const QString& folder) {
    QStringList lines;
    lines << Text(FilesCopied, FormatCount(outcome.filesCopied), FormatCount(outcome.bytesCopied),
                  folder.toStdString());
    if (!outcome.damaged.empty())
        lines << Text(DamagedCopied, FormatCount(static_cast<std::int64_t>(outcome.damaged.size())),
                      outcome.reportPath);
    if (!outcome.unknown.empty())
        lines << Text(FileStateStringId::PlacesLost,
                      FormatCount(static_cast<std::int64_t>(outcome.unknown.size())),
                      outcome.reportPath);
    for (const std::string& path : outcome.failed)
        lines << Text(NotReadable, path);
    for (const std::string& path : outcome.foldersMetAgain)
        lines << Text(FileStateStringId::FolderMetAgain, path);
    // substr(1) drops the first character of each path, the leading separator. Both have to be
    // non-empty: substr throws when the start lies past the end.
    for (const auto& [link, written] : outcome.linksInTarget)
        lines << Text(FileStateStringId::LinkInTarget, link.substr(1), written.substr(1));
    if (!outcome.removedPartial.empty())
        lines << Text(PartialRemoved, outcome.removedPartial.substr(1));
    if (outcome.targetUnwritable)
        lines << Text(TargetUnwritable, folder.toStdString());
    // Damaged files alone do not count as trouble: with three damaged copies and nothing failed,
    // the box keeps the information icon and the line about them tells of the loss.
    const bool trouble =
        outcome.targetUnwritable || !outcome.failed.empty() || !outcome.unknown.empty();
    CustomBox(lines.join(QLatin1Char('\n')).toStdString(),
              (trouble ? BoxStyle::IconExclamation : BoxStyle::IconInformation) | BoxStyle::OkOnly,
              "", "", 0, this);
}

void frmFiles::CarveCommand() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, cmdCarve->text().remove('&').remove("..."));
    if (!folder.isEmpty())
        FindByContentInto(folder);
}

// Works as CopySelectedTo does, but measures progress in sectors read and takes no selection: the
// run gets the image and the map as a whole.
void frmFiles::FindByContentInto(const QString& folder) {
    CarveRun run;
    RunBehindProgress(
        this, QStringLiteral("dlgCarveProgress"),
        cmdCarve->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")), run,
        [&] {
            run.Start(m_imagePath, m_mapPath, folder.toStdString(),
                      Language().LoadString(DamagedFilesHeader));
        },
        [&] {
            return std::pair(Share(run.SectorsRead(), run.SectorsTotal()),
                             Text(CarvingStringId::Progress, FormatCount(run.SectorsRead()),
                                  FormatCount(run.SectorsTotal()), FormatCount(run.FilesFound())));
        });
    const CarveOutcome& outcome = run.Outcome();
    // When the carver is missing nothing was searched, so the results of an earlier search stay in
    // the tree.
    if (!outcome.carverMissing)
        ShowFound(outcome, folder);
    ShowCarveSummary(outcome, folder);
}

// The files found, under a node of their own, by their kind.
void frmFiles::ShowFound(const CarveOutcome& outcome, const QString& folder) {
    // Replaces the result of an earlier search. Deleting the item takes it out of the tree along
    // with its children, and null, at the first search, does nothing. No found item may be entered
    // in m_items, or the filter would reach a deleted one.
    delete m_foundNode;
    const std::vector<std::string> units = ByteUnitNames(Language());
    m_foundNode = new FileItem;
    m_foundNode->setText(NameColumn, Text(CarvingStringId::FoundByContent));
    m_foundNode->setIcon(NameColumn, NoIcon());
    m_foundNode->setData(NameColumn, FoundRole, true);
    m_foundNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_foundNode->setToolTip(NameColumn, folder);
    std::map<std::string, QTreeWidgetItem*> kinds;
    for (const FoundFile& file : outcome.files) {
        // A reference to the map's own slot, which is null for a type not met before; assigning to
        // it below records the new node. Types jpg, png, jpg give two nodes, the first holding two
        // files.
        QTreeWidgetItem*& kind = kinds[file.type];
        if (kind == nullptr) {
            kind = new FileItem(m_foundNode);
            kind->setText(NameColumn, QString::fromStdString(file.type).toUpper());
            kind->setIcon(NameColumn, NoIcon());
            kind->setData(NameColumn, FoundRole, true);
            kind->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        auto* item = new FileItem(kind);
        // The path starts with a separator: it is dropped for the name and kept for the tooltip,
        // where it joins the folder and the path.
        item->setText(NameColumn, QString::fromStdString(file.path.substr(1)));
        item->setText(SizeColumn,
                      QString::fromStdString(FormatBytes(static_cast<double>(file.size), units)));
        item->setData(SizeColumn, SortRole, QVariant::fromValue<qlonglong>(file.size));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(StateColumn, Text(file.bytesLost > 0 ? StateDamaged : StateIntact));
        ShowLoss(*item, file.bytesLost > 0 ? ImageEntryState::Damaged : ImageEntryState::Intact,
                 file.bytesLost, file.size, units);
        // Set on each item and not just on the top node, because Selections and the sorting look
        // at the item itself and not at its ancestors.
        item->setData(NameColumn, FoundRole, true);
        item->setToolTip(NameColumn, folder + QString::fromStdString(file.path));
        if (file.bytesLost > 0)
            for (QTreeWidgetItem* up = item; up != nullptr; up = up->parent())
                up->setData(NameColumn, DamagedRole, true);
    }
    // Added only when complete, so its children do not go through the sorted tree one by one.
    // Expanding and hiding have no effect on an item outside a tree, so both come after this.
    tvwFiles->addTopLevelItem(m_foundNode);
    m_foundNode->setExpanded(true);
    ApplyFilter();
}

void frmFiles::ShowCarveSummary(const CarveOutcome& outcome, const QString& folder) {
    // Nothing ran, so counts would mislead; this message stands alone.
    if (outcome.carverMissing) {
        CustomBox(Language().LoadString(CarvingStringId::CarverMissing),
                  BoxStyle::IconExclamation | BoxStyle::OkOnly, "", "", 0, this);
        return;
    }
    QStringList lines;
    lines << Text(CarvingStringId::FilesFound,
                  FormatCount(static_cast<std::int64_t>(outcome.files.size())),
                  folder.toStdString());
    if (outcome.Damaged() > 0)
        lines << Text(CarvingStringId::FoundDamaged, FormatCount(outcome.Damaged()),
                      outcome.reportPath);
    if (outcome.carverFailure != 0)
        lines << Text(CarvingStringId::CarverFailed, std::to_string(outcome.carverFailure));
    if (outcome.cancelled)
        lines << Text(CarvingStringId::Stopped);
    if (outcome.targetUnwritable)
        lines << Text(TargetUnwritable, folder.toStdString());
    // Stopping the search is the user's own choice and not trouble: a cancelled run with 12 files
    // found shows the information icon and a line saying that it was stopped.
    const bool trouble = outcome.carverFailure != 0 || outcome.targetUnwritable;
    CustomBox(lines.join(QLatin1Char('\n')).toStdString(),
              (trouble ? BoxStyle::IconExclamation : BoxStyle::IconInformation) | BoxStyle::OkOnly,
              "", "", 0, this);
}
