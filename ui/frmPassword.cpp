/*
 * Asks for an administrator's password for one drive, as a PasswordRequest describes it. The
 * constructor copies what it needs from the request into the controls. OK puts the chosen
 * administrator's index and the typed password into m_answer and accepts; Cancel rejects and
 * leaves m_answer alone.
 */
#include "ui/frmPassword.h"

#include "lang/mdlLang.h"
#include "ui/DialogFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

// Text ids in the language object. Only PasswordNeeded is loaded with a parameter, the drive; the
// others get an empty one.
constexpr int CaptionOK = 1;
constexpr int CaptionCancel = 2;
constexpr int TitlePassword = 371;
constexpr int PasswordNeeded = 372;
constexpr int PasswordNotAccepted = 373;
constexpr int CaptionAdministrator = 374;
constexpr int CaptionPassword = 375;

QString Text(int id, const std::string& param = {}) {
    return QString::fromStdString(Language().LoadStringParam(id, param));
}

// Puts the refusal text first and the system's note on a line below it. With only one of them
// there is no line break, and with neither the note is empty.
QString NoteFor(const PasswordRequest& request) {
    QString note = request.notAccepted ? Text(PasswordNotAccepted) : QString();
    if (!request.systemNote.empty())
        note += (note.isEmpty() ? QString() : QStringLiteral("\n")) +
                QString::fromStdString(request.systemNote);
    return note;
}

} // namespace

frmPassword::frmPassword(QWidget* owner, const PasswordRequest& request) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPassword"));
    SetFixedDialogFrame(*this, QSize(300, 162));
    setWindowTitle(Text(TitlePassword));

    const auto wrapped = [this](const char* name, QRect geometry, const QString& text) {
        auto* label = AddControl<QLabel>(this, name, geometry);
        // Names of drives and the system's notes are shown as they stand, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(text);
        return label;
    };
    lblMessage = wrapped("lblMessage", {8, 6, 284, 28}, Text(PasswordNeeded, request.drive));
    lblNote = wrapped("lblNote", {8, 36, 284, 40}, NoteFor(request));

    lblAdministratorC = AddControl<QLabel>(this, "lblAdministratorC", {8, 82, 90, 13});
    lblAdministratorC->setText(Text(CaptionAdministrator));
    cboAdministrator = AddControl<QComboBox>(this, "cboAdministrator", {100, 78, 192, 21});
    // Items keep the request's order, so an index in the box is also an index into
    // request.administrators.
    for (const std::string& name : request.administrators)
        cboAdministrator->addItem(QString::fromStdString(name));
    cboAdministrator->setCurrentIndex(static_cast<int>(request.administrator));
    // One administrator is named, not chosen.
    cboAdministrator->setEnabled(request.administrators.size() > 1);
    lblAdministratorC->setBuddy(cboAdministrator);

    lblPasswordC = AddControl<QLabel>(this, "lblPasswordC", {8, 108, 90, 13});
    // The system's own prompt, when there is one, replaces the translated caption.
    lblPasswordC->setText(request.systemPrompt.empty()
                              ? Text(CaptionPassword)
                              : QString::fromStdString(request.systemPrompt));
    txtPassword = AddControl<QLineEdit>(this, "txtPassword", {100, 104, 192, 21});
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPasswordC->setBuddy(txtPassword);

    cmdOK = AddControl<QPushButton>(this, "cmdOK", {136, 134, 75, 23});
    cmdOK->setText(Text(CaptionOK));
    cmdOK->setDefault(true);
    cmdCancel = AddControl<QPushButton>(this, "cmdCancel", {217, 134, 75, 23});
    cmdCancel->setText(Text(CaptionCancel));
    connect(cmdOK, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The administrator box comes earlier in the tab order and could otherwise take the first
    // focus.
    txtPassword->setFocus();
}

// Covers the ways out that skip cmdOK_Click, such as Cancel and Esc. The child controls still
// exist here, as QWidget's destructor deletes them later.
frmPassword::~frmPassword() {
    txtPassword->clear();
}

void frmPassword::cmdOK_Click() {
    // With an empty list currentIndex() is -1, which the cast would turn into a huge number; max
    // makes it 0.
    m_answer = {static_cast<std::size_t>(std::max(cboAdministrator->currentIndex(), 0)),
                txtPassword->text().toStdString()};
    // The box is emptied only after its text has been copied into m_answer.
    txtPassword->clear();
    accept();
}
