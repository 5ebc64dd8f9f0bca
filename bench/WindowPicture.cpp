#include "bench/WindowPicture.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>

int SaveWindowPicture(QWidget& window, const std::string& path) {
    // A few rounds of events, so that the window is laid out and painted.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    window.repaint();
    const QPixmap picture = window.screen()->grabWindow(window.winId());
    if (!picture.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        return 1;
    }
    return 0;
}
