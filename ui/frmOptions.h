#pragma once

#include <QDialog>

class clsLanguage;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The options dialog: the switches of the option set as check boxes, and the limits for a
// source that stops answering as numbers of seconds. OK (or Enter) writes them back to the
// option set; Cancel, Esc and the close box change nothing.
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
    // The limits' captions wrap at the dialog's width; the buttons come under them.
    void PlaceLimits();
    void cmdOK_Click();

    const clsLanguage& m_language;
    QCheckBox* chkShowDetails;
    QCheckBox* chkFlushingWrite;
    QCheckBox* chkEmptyDestination;
    QCheckBox* chkRescueMap;
    QCheckBox* chkSkipDamaged = nullptr;
    QCheckBox* chkFilesFirst = nullptr;
    QCheckBox* chkFilesOnly = nullptr;
    QLabel* lblGiveUpAfter = nullptr;
    QSpinBox* txtGiveUpAfter = nullptr;
    QLabel* lblOutageLimit = nullptr;
    QSpinBox* txtOutageLimit = nullptr;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
