#include "ui/BlockDeviceFilter.h"

#include <QFile>
#include <QFileSystemModel>
#include <sys/stat.h>

BlockDeviceFilter::BlockDeviceFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

// Sorting here would compare the shown texts: folders mixed among files, dates and sizes
// in the order of their digits. The file system model sorts by the real values.
void BlockDeviceFilter::sort(int column, Qt::SortOrder order) {
    if (sourceModel() != nullptr)
        sourceModel()->sort(column, order);
}

bool BlockDeviceFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    const QFileInfo info = files->fileInfo(index);
    if (info.isDir() || info.isFile())
        return true;
    // stat, not lstat: a link to a drive (/dev/cdrom, /dev/disk/by-id/...) is a drive too.
    struct stat status {};
    return ::stat(QFile::encodeName(files->filePath(index)).constData(), &status) == 0 &&
           S_ISBLK(status.st_mode);
}
