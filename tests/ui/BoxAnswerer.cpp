#include "tests/ui/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <algorithm>

BoxAnswerer::BoxAnswerer() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(5);
}

BoxAnswerer::~BoxAnswerer() {
    m_timer.stop();
}

BoxAnswerer& BoxAnswerer::Then(Action action) {
    m_actions.push_back(std::move(action));
    return *this;
}

BoxAnswerer& BoxAnswerer::ClickAt(int position) {
    return Then([position](QMessageBox& box) { ClickAt(box, position); });
}

QList<QAbstractButton*> BoxAnswerer::ButtonsLeftToRight(QMessageBox& box) {
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [&box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
    });
    return buttons;
}

void BoxAnswerer::ClickAt(QMessageBox& box, int position) {
    const QList<QAbstractButton*> buttons = ButtonsLeftToRight(box);
    if (position >= 0 && position < buttons.size())
        buttons[position]->click();
}

void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    BoxSnapshot snapshot{box->windowTitle(), box->text(), box->icon(), {}, {}};
    for (QAbstractButton* button : ButtonsLeftToRight(*box))
        snapshot.buttons << button->text();
    if (box->defaultButton())
        snapshot.defaultButton = box->defaultButton()->text();
    boxes.push_back(snapshot);

    if (m_actions.empty()) {
        ++unexpectedBoxes;
        ClickAt(*box, 0);
        return;
    }
    const Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(*box);
}
