#pragma once

#include <QMainWindow>
#include <functional>

class BlockSizeList;
class FileSystem;
class ctlCmnDlg;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// The program's only modeless window: the two paths of a job, the block-size list, the
// Process button, and the menus that open every other window. Closing it in any way ends
// the program through the shut-down handler it is given.
class frmMain : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // shutDown runs when the window closes, whatever closed it. Jobs open their files
    // through files.
    frmMain(std::function<void()> shutDown, FileSystem& files);
    ~frmMain() override;

    // Sets every caption from the selected language.
    void LocalizeCaptions();
    // Process is enabled exactly when both paths are non-empty and the list has an item;
    // Tools > Damaged files... whenever there is a destination to look at.
    void UpdateProcessButton();

    ctlCmnDlg& cmn1() { return *m_cmn1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void PlaceButtons();
    void ChooseDrive(QLineEdit& box);
    QAction* AddMenuItem(QMenu* menu, const char* name);
    void OpenCommand();
    void SaveAsCommand();
    void ProcessCommand();
    void LanguageCommand();
    void OptionsCommand();
    void DamagedFilesCommand();
    void FilesCommand();
    // Help > Contents and F1: the user's guide.
    void GuideCommand();
    void AboutCommand();

    std::function<void()> m_shutDown;
    FileSystem& m_files;

    QLabel* lblFrom;
    QLineEdit* txtFrom;
    QPushButton* cmdFrom;
    QLabel* lblTo;
    QLineEdit* txtTo;
    QPushButton* cmdTo;
    QPushButton* cmdFromDrive;
    QPushButton* cmdToDrive;
    QGroupBox* fraBlocks;
    QListWidget* lstBlocks;
    QPushButton* cmdProcess;
    QLabel* lblHint; // what to do first, while there is nothing to process
    BlockSizeList* m_blockSizes;
    ctlCmnDlg* m_cmn1;

    QMenu* mnuFile;
    QAction* mnuFileOpen;
    QAction* mnuFileSaveAs;
    QAction* mnuFileProcess;
    QAction* mnuFileExit;
    QMenu* mnuTools;
    QAction* mnuToolsLanguage;
    QAction* mnuToolsOptions;
    QAction* mnuToolsDamagedFiles;
    QAction* mnuToolsFiles;
    QMenu* mnuHelp;
    QAction* mnuHelpContents;
    QAction* mnuHelpAbout;
};
