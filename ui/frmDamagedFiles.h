#pragma once

#include <QDialog>
#include <string>

class DamageScan;
class ElidedLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class ctlCmnDlg;

// Tools > Damaged files...: the files of a rescued image that lost bytes, by its rescue
// map, with the file-system structures that were hit in a list of their own. The check
// runs on its own thread from the first show; Cancel stops it and keeps what it found,
// closing the window stops it too. The list can be sorted by any column, copied to the
// clipboard and saved as text in the terminal program's form.
//
//     frmDamagedFiles dialog(owner, imagePath);
//     dialog.exec();
class frmDamagedFiles final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDamagedFiles)

public:
    // mapPath empty: the map kept for the image.
    frmDamagedFiles(QWidget* owner, std::string imagePath, std::string mapPath = {});
    ~frmDamagedFiles() override;

    // The list as copied and saved: its lines, then a line "# note" for each reason it
    // may be incomplete.
    QString ListText() const;
    // Writes ListText to path, never over the image or its map; false when not written.
    bool SaveList(const std::string& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void LocalizeCaptions();
    void ShowProgress();
    void ShowResult();
    void CopyCommand();
    void SaveCommand();
    void CloseCommand();

    const std::string m_imagePath;
    const std::string m_mapPath;
    DamageScan* m_scan;
    bool m_started = false;
    QTimer* m_progressTimer;
    ctlCmnDlg* cmnSave;

    ElidedLabel* lblImage;
    QLabel* lblStatus;
    QProgressBar* prgScan;
    QTreeWidget* tvwFiles;
    QTreeWidget* tvwStructures;
    QLabel* lblPartial;
    QPushButton* cmdCopy;
    QPushButton* cmdSave;
    QPushButton* cmdClose;
};
