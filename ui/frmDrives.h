#pragma once

#include <QDialog>
#include <QString>

class DriveList;
class QPushButton;
class QTreeWidget;

// The drive chooser: every drive the system's disk service knows, by maker and model, with
// its size, kind and node, and its partitions below it with their labels and file systems.
// The list follows drives as they are plugged in and out. OK (or a double click) chooses
// the drive or partition selected; its node is then Chosen().
//
//     DriveList drives;
//     frmDrives dialog(owner, drives);
//     if (dialog.exec() == QDialog::Accepted) path = dialog.Chosen();
class frmDrives final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDrives)

public:
    frmDrives(QWidget* owner, const DriveList& drives);
    ~frmDrives() override;

    // The node of the drive or partition chosen; empty before OK.
    const QString& Chosen() const { return m_chosen; }
    // Selects the drive or partition at node, where it is listed (a path already typed).
    void Select(const QString& node);

private:
    void LocalizeCaptions();
    void Fill();
    void Choose();

    const DriveList& m_drives;
    QString m_chosen;
    QTreeWidget* tvwDrives;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
