#pragma once

#include "platform/PasswordAgent.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's own password dialog, for polkit's request to open a drive where the desktop
// has no agent to ask: it names the drive, offers the administrators polkit takes (this user
// first, where one), and after a password that was not accepted says so above the field.
// OK is the default button; Cancel, Esc and the close box answer nothing.
class frmPassword final : public QDialog {
    Q_OBJECT

public:
    frmPassword(QWidget* owner, const PasswordRequest& request);
    ~frmPassword() override;
    Q_DISABLE_COPY_MOVE(frmPassword)

    // What was typed, once accepted. The field is emptied as the dialog closes.
    PasswordAnswer Answer() const { return m_answer; }

private:
    void cmdOK_Click();

    QLabel* lblMessage = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblAdministratorC = nullptr;
    QComboBox* cboAdministrator = nullptr;
    QLabel* lblPasswordC = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    PasswordAnswer m_answer;
};
