#include "ui/mdlCustomBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <vector>

namespace {

enum CaptionIndex { OK, Cancel, Abort, Retry, Ignore, Yes, No, Help, CaptionCount };

std::array<std::string, CaptionCount>& StoredCaptions() {
    static std::array<std::string, CaptionCount> captions;
    return captions;
}

struct BoxButton {
    CaptionIndex caption;
    std::int32_t result;
    const char* standardCaption; // shown while no caption has been stored
};

constexpr BoxButton OkButton{OK, BoxResult::OK, "OK"};
constexpr BoxButton CancelButton{Cancel, BoxResult::Cancel, "Cancel"};
constexpr BoxButton AbortButton{Abort, BoxResult::Abort, "Abort"};
constexpr BoxButton RetryButton{Retry, BoxResult::Retry, "Retry"};
constexpr BoxButton IgnoreButton{Ignore, BoxResult::Ignore, "Ignore"};
constexpr BoxButton YesButton{Yes, BoxResult::Yes, "Yes"};
constexpr BoxButton NoButton{No, BoxResult::No, "No"};

// The button set from the low bits, tested in the order the standard box tests them, so
// that every value of the bits gives one of the six sets.
std::vector<BoxButton> ButtonSet(std::int32_t buttons) {
    const bool bit1 = (buttons & 1) != 0;
    const bool bit2 = (buttons & 2) != 0;
    const bool bit4 = (buttons & 4) != 0;
    if (bit1 && bit4)
        return {RetryButton, CancelButton};
    if (bit4)
        return {YesButton, NoButton};
    if (bit1 && bit2)
        return {YesButton, NoButton, CancelButton};
    if (bit2)
        return {AbortButton, RetryButton, IgnoreButton};
    if (bit1)
        return {OkButton, CancelButton};
    return {OkButton};
}

QMessageBox::Icon BoxIcon(std::int32_t buttons) {
    switch (buttons & 0xF0) {
    case BoxStyle::IconError:
        return QMessageBox::Critical;
    case BoxStyle::IconQuestion:
        return QMessageBox::Question;
    case BoxStyle::IconExclamation:
        return QMessageBox::Warning;
    case BoxStyle::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString Caption(const BoxButton& button) {
    const std::string& stored = StoredCaptions()[button.caption];
    return stored.empty() ? QString::fromLatin1(button.standardCaption)
                          : QString::fromStdString(stored);
}

QWidget* DefaultOwner() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : QApplication::activeWindow();
}

// Shows the box with the buttons of captions, left to right, and returns the index of the
// one pressed, -1 when none was.
int ShowBox(const QString& prompt, QMessageBox::Icon icon, const QString& title,
            const std::vector<QString>& captions, int escapeIndex, QWidget* owner) {
    QMessageBox box(owner ? owner : DefaultOwner());
    box.setIcon(icon);
    box.setWindowTitle(title);
    // A prompt may quote a path or a language file's text; it is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);

    // One role for all buttons keeps them left to right in the caller's order, whatever the
    // desktop's usual button order is; which button Esc presses is set below.
    std::vector<QPushButton*> pushButtons;
    for (const QString& caption : captions)
        pushButtons.push_back(box.addButton(caption, QMessageBox::ActionRole));
    box.setDefaultButton(pushButtons.front());
    // Without an escape button, Esc and the close box do nothing, as on the standard box.
    const bool escapes = escapeIndex >= 0 && escapeIndex < static_cast<int>(pushButtons.size());
    box.setEscapeButton(escapes ? pushButtons[static_cast<std::size_t>(escapeIndex)] : nullptr);

    box.exec();
    for (std::size_t i = 0; i < pushButtons.size(); ++i) {
        if (box.clickedButton() == pushButtons[i])
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void CustomBoxCaptions(const std::string& captionOK, const std::string& captionCancel,
                       const std::string& captionAbort, const std::string& captionRetry,
                       const std::string& captionIgnore, const std::string& captionYes,
                       const std::string& captionNo, const std::string& captionHelp) {
    StoredCaptions() = {captionOK,     captionCancel, captionAbort, captionRetry,
                        captionIgnore, captionYes,    captionNo,    captionHelp};
}

std::int32_t CustomBox(const std::string& prompt, std::int32_t buttons, const std::string& title,
                       const std::string& /*helpFile*/, std::int32_t /*context*/, QWidget* owner) {
    const std::vector<BoxButton> set = ButtonSet(buttons);
    std::vector<QString> captions;
    int escapeIndex = -1;
    for (const BoxButton& button : set) {
        if (button.result == BoxResult::Cancel || set.size() == 1)
            escapeIndex = static_cast<int>(captions.size());
        captions.push_back(Caption(button));
    }
    const int pressed =
        ShowBox(QString::fromStdString(prompt), BoxIcon(buttons),
                title.empty() ? QStringLiteral("Tellbrook") : QString::fromStdString(title),
                captions, escapeIndex, owner);
    return pressed < 0 ? 0 : set[static_cast<std::size_t>(pressed)].result;
}

int ChoiceBox(const std::string& prompt, const std::vector<std::string>& captions, int escapeIndex,
              QWidget* owner) {
    std::vector<QString> texts;
    for (const std::string& caption : captions)
        texts.push_back(QString::fromStdString(caption));
    return ShowBox(QString::fromStdString(prompt), QMessageBox::Question,
                   QStringLiteral("Tellbrook"), texts, escapeIndex, owner);
}
