#pragma once

#include <QDialog>

class clsLanguage;
class QCheckBox;
class QPushButton;

// The options dialog: the four switches of the option set as check boxes. OK (or Enter)
// writes them back to the option set; Cancel, Esc and the close box change nothing.
// Nothing is stored here: the option set reaches the settings store when the program ends.
class frmOptions : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOptions)

public:
    // Captions come from language, normally the program's shared language object.
    explicit frmOptions(QWidget* owner = nullptr);
    frmOptions(QWidget* owner, const clsLanguage& language);

    void LocalizeCaptions();

private:
    void FitCheckBoxes();
    void cmdOK_Click();

    const clsLanguage& m_language;
    QCheckBox* chkShowDetails;
    QCheckBox* chkFlushingWrite;
    QCheckBox* chkEmptyDestination;
    QCheckBox* chkRescueMap;
    QCheckBox* chkSkipDamaged = nullptr;
    QCheckBox* chkFilesFirst = nullptr;
    QCheckBox* chkFilesOnly = nullptr;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
