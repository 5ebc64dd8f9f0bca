/*
 * Shows the drives of a DriveList as a tree, each with its partitions below it, and records the
 * device node of the row the user picks. Fill builds the tree at construction and again whenever
 * the list reports a change, carrying the selection over by node. OK and a double click both go
 * through Choose, which stores the node before it accepts the dialog. OK is enabled only while a
 * row is current.
 */
#include "ui/frmDrives.h"

#include "lang/LanguageWords.h"
#include "lang/mdlLang.h"
#include "platform/NumberFormat.h"
#include "ui/DriveList.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int OkCaption = 1;
constexpr int CancelCaption = 2;
constexpr int Title = 242;
constexpr int DriveColumnCaption = 243;
constexpr int SizeColumnCaption = 244;
constexpr int KindColumnCaption = 245;
constexpr int DeviceColumnCaption = 246;
constexpr int DiscKind = 247;
constexpr int RemovableKind = 248;
constexpr int InternalKind = 249;
constexpr int LoopKind = 250;
constexpr int PartitionName = 251;

// The order must match the texts in MakeItem and the header labels in LocalizeCaptions.
enum Column { NameColumn, SizeColumn, KindColumn, DeviceColumn };
// Each row keeps its node under this role in NameColumn; Fill and Choose read it from there.
constexpr int NodeRole = Qt::UserRole;

QString Text(int id) {
    return QString::fromStdString(Language().LoadString(id));
}

QString KindText(DriveEntry::Kind kind) {
    switch (kind) {
    case DriveEntry::Kind::Disc:
        return Text(DiscKind);
    case DriveEntry::Kind::Removable:
        return Text(RemovableKind);
    case DriveEntry::Kind::Internal:
        return Text(InternalKind);
    case DriveEntry::Kind::Loop:
        return Text(LoopKind);
    // Other has no text, so its cell stays blank. Without a default a compiler can warn about a
    // kind not handled here.
    case DriveEntry::Kind::Other:
        break;
    }
    return {};
}

// "SanDisk Ultra (4C530001…)": what is printed on the drive; a loop device has only its node.
QString DriveName(const DriveEntry& drive) {
    // trimmed() removes the space that join leaves when a part is missing: an empty vendor and the
    // model "Disk" give " Disk", then "Disk". With both empty only the space is left, and the node
    // takes the place of the name.
    QString name = QStringList{drive.vendor, drive.model}.join(QLatin1Char(' ')).trimmed();
    if (name.isEmpty())
        name = drive.node;
    if (!drive.serial.isEmpty())
        name += QStringLiteral(" (%1)").arg(drive.serial);
    return name;
}

// "Partition 1 – PHOTOS (vfat)".
QString PartitionText(const PartitionEntry& partition) {
    // Label and file system are each left out when empty, so partition 2 with only a file system
    // reads like "Partition 2 (ext4)".
    QString text = QString::fromStdString(
        Language().LoadStringParam(PartitionName, std::to_string(partition.number)));
    if (!partition.label.isEmpty())
        text += QStringLiteral(" \u2013 ") + partition.label;
    if (!partition.fileSystem.isEmpty())
        text += QStringLiteral(" (%1)").arg(partition.fileSystem);
    return text;
}

QString SizeText(qint64 bytes) {
    // A size of zero or less leaves the cell blank instead of showing a number.
    if (bytes <= 0)
        return {};
    const std::vector<std::string> units = ByteUnitNames(Language());
    return QString::fromStdString(FormatBytes(static_cast<double>(bytes), units));
}

QTreeWidgetItem* MakeItem(const QString& name, qint64 size, const QString& kind,
                          const QString& node) {
    // The item has no parent yet. The caller must add it to the tree or to another item, which
    // then owns it.
    auto* item = new QTreeWidgetItem({name, SizeText(size), kind, node});
    // The node is also the text of DeviceColumn, where Select searches for it; both must hold the
    // same string.
    item->setData(NameColumn, NodeRole, node);
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    // The node is for those who know it: in small print.
    QFont small = item->font(DeviceColumn);
    // 85 percent of the normal size, so 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    item->setFont(DeviceColumn, small);
    return item;
}

} // namespace

// The dialog keeps working with the caller's list instead of a copy and listens to its signal, so
// the list must outlive the dialog.
frmDrives::frmDrives(QWidget* owner, const DriveList& drives) : QDialog(owner), m_drives(drives) {
    setObjectName(QStringLiteral("frmDrives"));
    tvwDrives = new QTreeWidget(this);
    tvwDrives->setObjectName(QStringLiteral("tvwDrives"));
    tvwDrives->setColumnCount(4);
    tvwDrives->setRootIsDecorated(true);
    tvwDrives->setUniformRowHeights(true);
    tvwDrives->header()->setStretchLastSection(false);
    tvwDrives->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (const int column : {SizeColumn, KindColumn, DeviceColumn})
        tvwDrives->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(this);
    // The buttons are created without text; LocalizeCaptions supplies it below.
    cmdOK = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvwDrives);
    layout->addWidget(buttons);

    // Connected to Choose and not to accept(), which would close the dialog without recording a
    // node. Cancel goes straight to reject and leaves m_chosen as it was.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmDrives::Choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Drives and partitions can both be chosen this way.
    connect(tvwDrives, &QTreeWidget::itemDoubleClicked, this, &frmDrives::Choose);
    connect(tvwDrives, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { cmdOK->setEnabled(current != nullptr); });
    // Keeps the tree current while the dialog is open, for example when a drive is plugged in.
    connect(&m_drives, &DriveList::Changed, this, &frmDrives::Fill);

    LocalizeCaptions();
    Fill();
    resize(560, 300);
}

frmDrives::~frmDrives() = default;

void frmDrives::LocalizeCaptions() {
    setWindowTitle(Text(Title));
    tvwDrives->setHeaderLabels({Text(DriveColumnCaption), Text(SizeColumnCaption),
                                Text(KindColumnCaption), Text(DeviceColumnCaption)});
    cmdOK->setText(Text(OkCaption));
    cmdCancel->setText(Text(CancelCaption));
}

// Rebuilt whole on every change; the selection stays on its node where that is still there.
void frmDrives::Fill() {
    const QTreeWidgetItem* current = tvwDrives->currentItem();
    // The node is copied out before clear(), which deletes the items and leaves current dangling.
    const QString selected = current ? current->data(NameColumn, NodeRole).toString() : QString();
    tvwDrives->clear();
    for (const DriveEntry& drive : m_drives.Entries()) {
        QTreeWidgetItem* item =
            MakeItem(DriveName(drive), drive.size, KindText(drive.kind), drive.node);
        for (const PartitionEntry& partition : drive.partitions)
            item->addChild(
                MakeItem(PartitionText(partition), partition.size, QString(), partition.node));
        tvwDrives->addTopLevelItem(item);
        // Expanding works only for an item that is already in a tree, so it has to follow
        // addTopLevelItem.
        item->setExpanded(true);
    }
    Select(selected);
    // Select may leave no row current, as on the first fill or when the selected drive is gone; OK
    // is then disabled.
    cmdOK->setEnabled(tvwDrives->currentItem() != nullptr);
}

void frmDrives::Select(const QString& node) {
    if (node.isEmpty())
        return;
    // The recursive search also reaches partitions below their drives. The match must be exact, or
    // "/dev/sda" would also find "/dev/sda1".
    const QList<QTreeWidgetItem*> found =
        tvwDrives->findItems(node, Qt::MatchExactly | Qt::MatchRecursive, DeviceColumn);
    // If the node is gone, no other row is selected in its place, so the user cannot confirm a
    // drive they did not pick.
    if (!found.isEmpty())
        tvwDrives->setCurrentItem(found.front());
}

void frmDrives::Choose() {
    const QTreeWidgetItem* current = tvwDrives->currentItem();
    if (current == nullptr)
        return;
    // Stored as a string before accept(), so the choice does not depend on the tree's items, which
    // the next Fill deletes.
    m_chosen = current->data(NameColumn, NodeRole).toString();
    accept();
}
