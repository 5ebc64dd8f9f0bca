#include "ui/DriveList.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMap>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>

namespace {

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString RootPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString PartitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");
constexpr int CallTimeout = 3000; // milliseconds; the service answers in a few
// A drive plugged in brings several changes at once: one look after them all.
constexpr int SettleDelay = 100; // milliseconds

QString Path(const QVariant& value) {
    return qvariant_cast<QDBusObjectPath>(value).path();
}

// The node is a byte string ending in a NUL.
QString Node(const QVariantMap& block) {
    return QString::fromLocal8Bit(block.value(QStringLiteral("Device")).toByteArray().constData());
}

qint64 Size(const QVariantMap& properties) {
    return static_cast<qint64>(properties.value(QStringLiteral("Size")).toULongLong());
}

DriveEntry::Kind KindOfDrive(const QVariantMap& drive) {
    if (drive.value(QStringLiteral("Optical")).toBool() ||
        drive.value(QStringLiteral("MediaCompatibility"))
                .toStringList()
                .filter(QStringLiteral("optical"))
                .size() > 0)
        return DriveEntry::Kind::Disc;
    if (drive.value(QStringLiteral("Removable")).toBool() ||
        drive.value(QStringLiteral("MediaRemovable")).toBool())
        return DriveEntry::Kind::Removable;
    return DriveEntry::Kind::Internal;
}

// Nodes in the order people count them: sdb before sdc, loop9 before loop10.
bool NodeOrder(const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

QList<DriveEntry> EntriesOf(const ManagedObjects& objects) {
    // Whole blocks by their object path; partitions by the block of their table.
    QMap<QString, DriveEntry> wholeBlocks;
    QMap<QString, QString> blockOfDrive;
    QMultiMap<QString, PartitionEntry> partitionsOfTable;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QVariantMap block = object.value().value(BlockInterface);
        if (block.isEmpty())
            continue;
        if (object.value().contains(PartitionInterface)) {
            const QVariantMap partition = object.value().value(PartitionInterface);
            partitionsOfTable.insert(
                Path(partition.value(QStringLiteral("Table"))),
                {Node(block), static_cast<int>(partition.value(QStringLiteral("Number")).toUInt()),
                 Size(block), block.value(QStringLiteral("IdLabel")).toString(),
                 block.value(QStringLiteral("IdType")).toString()});
            continue;
        }
        DriveEntry entry;
        entry.node = Node(block);
        entry.size = Size(block);
        const QString drive = Path(block.value(QStringLiteral("Drive")));
        const QVariantMap driveProperties =
            objects.value(QDBusObjectPath(drive)).value(DriveInterface);
        if (drive != QLatin1String("/") && !driveProperties.isEmpty()) {
            // A drive with several paths to it (multipath) is listed once.
            if (blockOfDrive.contains(drive))
                continue;
            blockOfDrive.insert(drive, object.key().path());
            entry.vendor = driveProperties.value(QStringLiteral("Vendor")).toString().trimmed();
            entry.model = driveProperties.value(QStringLiteral("Model")).toString().trimmed();
            entry.serial = driveProperties.value(QStringLiteral("Serial")).toString().trimmed();
            entry.kind = KindOfDrive(driveProperties);
        } else {
            // An empty loop device, or a block that holds nothing, is nothing to rescue.
            if (entry.size == 0)
                continue;
            entry.kind = entry.node.startsWith(QLatin1String("/dev/loop"))
                             ? DriveEntry::Kind::Loop
                             : DriveEntry::Kind::Other;
        }
        wholeBlocks.insert(object.key().path(), entry);
    }

    QList<DriveEntry> entries;
    for (auto whole = wholeBlocks.begin(); whole != wholeBlocks.end(); ++whole) {
        whole->partitions = partitionsOfTable.values(whole.key());
        std::sort(
            whole->partitions.begin(), whole->partitions.end(),
            [](const PartitionEntry& a, const PartitionEntry& b) { return a.number < b.number; });
        entries.append(*whole);
    }
    // Drives before blocks without one.
    std::sort(entries.begin(), entries.end(), [](const DriveEntry& a, const DriveEntry& b) {
        const bool aLoose = a.kind == DriveEntry::Kind::Loop || a.kind == DriveEntry::Kind::Other;
        const bool bLoose = b.kind == DriveEntry::Kind::Loop || b.kind == DriveEntry::Kind::Other;
        return aLoose != bLoose ? bLoose : NodeOrder(a.node, b.node);
    });
    return entries;
}

} // namespace

DriveList::DriveList(QObject* parent) : QObject(parent) {
    qDBusRegisterMetaType<InterfaceProperties>();
    qDBusRegisterMetaType<ManagedObjects>();
    m_available = Refresh();
    if (!m_available)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    for (const char* signal : {"InterfacesAdded", "InterfacesRemoved"})
        bus.connect(Service, RootPath, ObjectManager, QLatin1String(signal), this,
                    SLOT(ObjectsChanged()));
    // A disc put in or a file system made changes properties, not objects.
    bus.connect(Service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(ObjectsChanged()));
}

DriveList::~DriveList() = default;

void DriveList::ObjectsChanged() {
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(SettleDelay, this, [this] {
        m_refreshQueued = false;
        if (Refresh())
            emit Changed();
    });
}

bool DriveList::Refresh() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(Service, RootPath, ObjectManager,
                                                             QStringLiteral("GetManagedObjects"));
    const QDBusReply<ManagedObjects> reply = bus.call(call, QDBus::Block, CallTimeout);
    if (!reply.isValid())
        return false;
    m_entries = EntriesOf(reply.value());
    return true;
}
