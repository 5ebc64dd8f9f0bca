#pragma once

#include <QSortFilterProxyModel>

// Sits between a file dialog that lists special files (QDir::System) and its views, so that
// drives can be chosen: it keeps folders, plain files and block devices (a disc drive, a
// disk, a partition, a loop device), also behind symbolic links, and hides the character
// devices, pipes, sockets and broken links such a listing brings along. The rows keep the
// order of the file system model (folders first), whichever column the user sorts by.
class BlockDeviceFilter final : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockDeviceFilter)

public:
    explicit BlockDeviceFilter(QObject* parent);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
