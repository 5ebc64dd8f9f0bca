#pragma once

#include "carving/CarveFiles.h"
#include "filesystems/CopyFilesOut.h"

#include <QDialog>
#include <string>
#include <unordered_map>
#include <vector>

class ElidedLabel;
class ImageTreeLoad;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// Tools > Files...: the files of a rescued image (its partitions, folders and files) with
// size, modification time and state by the rescue map: intact, damaged (bytes lost) or
// unknown (its metadata lost); a folder shows "damaged" when anything below it is. The
// names kept of deleted files are listed too, greyed, and copied when selected or asked
// for. The tree is read on a thread of its own and fills in while the user looks; it sorts by any
// column and can show the damaged files alone. "Copy to..." copies what is selected into a
// folder (see CopyFilesOut), off the window's thread, with a progress box and Cancel.
//
//     frmFiles dialog(owner, imagePath);
//     dialog.exec();
class frmFiles final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFiles)

public:
    // mapPath empty: the map kept for the image.
    frmFiles(QWidget* owner, std::string imagePath, std::string mapPath = {});
    ~frmFiles() override;

    // Copies what is selected into folder, as Copy to... does once a folder is chosen, and
    // returns when the copying has ended and its summary was shown.
    void CopySelectedTo(const QString& folder);

    // Looks for files by their content in the image and writes them into folder, as "Find
    // files by their content..." does once a folder is chosen; returns when the search has
    // ended, its files are shown under "Found by content" and its summary was shown.
    void FindByContentInto(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void LocalizeCaptions();
    void TakeLoaded();
    void LoadFinished();
    void ShowCounts();
    void ApplyFilter();
    void CopyCommand();
    std::vector<CopySelection> Selections() const;
    CopyOutHost::Existing AskExisting(const std::string& path, bool& sameForAll);
    void ShowSummary(const CopyOutOutcome& outcome, const QString& folder);
    void CarveCommand();
    void ShowFound(const CarveOutcome& outcome, const QString& folder);
    void ShowCarveSummary(const CarveOutcome& outcome, const QString& folder);

    const std::string m_imagePath;
    const std::string m_mapPath;
    ImageTreeLoad* m_load;
    QTimer* m_loadTimer;
    bool m_started = false;
    bool m_severalVolumes = false;
    std::unordered_map<int, QTreeWidgetItem*> m_items; // by the loading's ids
    QTreeWidgetItem* m_foundNode = nullptr;            // "Found by content", once searched
    std::int64_t m_files = 0;
    std::int64_t m_damaged = 0;

    ElidedLabel* lblImage;
    QLabel* lblStatus;
    QTreeWidget* tvwFiles;
    QCheckBox* chkDamagedOnly;
    QCheckBox* chkMarkDamaged;
    QCheckBox* chkWithDeleted;
    QPushButton* cmdCopy;
    QPushButton* cmdCarve;
    QPushButton* cmdClose;
};
