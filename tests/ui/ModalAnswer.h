#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs answer on the next modal dialog of type T that opens, from inside the dialog's own
// event loop, as a user would. Polls, since the dialog does not exist yet when this is called.
template <typename T> void AnswerNextModal(std::function<void(T&)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start();
}
