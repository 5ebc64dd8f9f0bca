#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

// What a message box showed when it was answered.
struct BoxSnapshot {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // captions, left to right
    QString defaultButton;
};

// Answers the message boxes that open while it lives, one action per box, in order. A
// timer looks for the active modal message box, so the box is answered from inside its
// own event loop, as a user would.
class BoxAnswerer {
public:
    using Action = std::function<void(QMessageBox& box)>;

    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Queues an action for the next box; ClickAt counts buttons from the left, from 0.
    BoxAnswerer& Then(Action action);
    BoxAnswerer& ClickAt(int position);

    std::vector<BoxSnapshot> boxes; // every box seen, in order
    int unexpectedBoxes = 0;        // boxes that came when no action was left (first button)

    static QList<QAbstractButton*> ButtonsLeftToRight(QMessageBox& box);
    static void ClickAt(QMessageBox& box, int position);

private:
    void Poll();

    QTimer m_timer;
    std::deque<Action> m_actions;
};
