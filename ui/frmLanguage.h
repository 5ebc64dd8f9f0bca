#pragma once

#include <QDialog>
#include <QString>

class clsLanguage;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The language dialog: lists the catalog of xLanguageClass with one check mark, on the
// current language. OK selects the marked language in xLanguageClass; Cancel, Esc and the
// close box change nothing. The caller reads the outcome from the language object.
class frmLanguage : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLanguage)

public:
    explicit frmLanguage(QWidget* owner = nullptr);

    // Set before showing.
    clsLanguage* xLanguageClass = nullptr;
    QString xLocalizeCaption; // empty: "Language..."
    QString xLocalizeOK;      // empty: "OK"
    QString xLocalizeCancel;  // empty: "Cancel"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void lstLanguage_ItemCheck(int index);
    void cmdOK_Click();

    QListWidget* lstLanguage;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    bool InItemCheck = false; // set while the marks are rewritten
    bool m_loaded = false;
};
