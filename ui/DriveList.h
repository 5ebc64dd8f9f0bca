#pragma once

#include <QList>
#include <QObject>
#include <QString>

// A partition of a drive, or of a loop device's image.
struct PartitionEntry {
    QString node; // "/dev/sdb1"
    int number = 0;
    qint64 size = 0;
    QString label;      // the file system's label; may be empty
    QString fileSystem; // "vfat", "ext4", "ntfs"…; empty when none was recognised
};

// A drive as the user knows it: by maker and model, with its partitions.
struct DriveEntry {
    enum class Kind { Disc, Removable, Internal, Loop, Other };

    QString node; // the whole drive: "/dev/sdb", "/dev/sr0", "/dev/loop3"
    QString vendor;
    QString model;
    QString serial;
    qint64 size = 0;
    Kind kind = Kind::Other;
    QList<PartitionEntry> partitions;
};

// The drives the system's disk service (UDisks2 on the system bus) knows, kept up to date as
// drives are plugged in and out. Blocks without a drive of their own (loop devices) are
// listed under their node; empty loop devices and blocks of no size are left out.
class DriveList final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriveList)

public:
    explicit DriveList(QObject* parent = nullptr);
    ~DriveList() override;

    // False when the service could not be reached; Entries() is then empty and stays so.
    bool Available() const { return m_available; }
    // Drives first, in the order of their nodes, then loop devices and other blocks.
    const QList<DriveEntry>& Entries() const { return m_entries; }

signals:
    void Changed();

private slots:
    void ObjectsChanged();

private:
    bool Refresh();

    bool m_available = false;
    bool m_refreshQueued = false;
    QList<DriveEntry> m_entries;
};
