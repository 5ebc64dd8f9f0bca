#pragma once

#include "ui/FileMap.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Reads a window's controls by their names, as a person would read the screen.

inline std::string Caption(const QWidget& window, const char* name) {
    if (const auto* label = window.findChild<QLabel*>(QLatin1String(name)))
        return label->text().toStdString();
    if (const auto* button = window.findChild<QPushButton*>(QLatin1String(name)))
        return button->text().toStdString();
    ADD_FAILURE() << "no label or button named " << name;
    return {};
}

// Pass, block size, processed, read errors.
inline std::vector<std::string> CountLabels(const QWidget& window) {
    return {Caption(window, "lblPass"), Caption(window, "lblBlockSize"),
            Caption(window, "lblBlocksProcessed"), Caption(window, "lblBlocksReadErr")};
}

// The four counts and the elapsed time.
inline std::vector<std::string> ValueLabels(const QWidget& window) {
    std::vector<std::string> labels = CountLabels(window);
    labels.push_back(Caption(window, "lblTime"));
    return labels;
}

inline QListWidget& PassLog(const QWidget& window) {
    return *window.findChild<QListWidget*>(QStringLiteral("lstPasses"));
}

inline std::vector<std::string> LogLines(const QWidget& window) {
    std::vector<std::string> lines;
    const QListWidget& log = PassLog(window);
    for (int row = 0; row < log.count(); ++row)
        lines.push_back(log.item(row)->text().toStdString());
    return lines;
}

// One pixel line of the map as columns: '#' where it shows the highlight colour, '.' elsewhere.
inline std::string MapLine(const QWidget& window, int y) {
    const auto* map = window.findChild<FileMap*>(QStringLiteral("picMap"));
    const QImage& drawing = map->Drawing();
    const QRgb highlight = map->palette().color(QPalette::Highlight).rgb();
    std::string columns;
    for (int x = 0; x < drawing.width(); ++x)
        columns += drawing.pixel(x, y) == highlight ? '#' : '.';
    return columns;
}

inline int MapHeight(const QWidget& window) {
    return window.findChild<FileMap*>(QStringLiteral("picMap"))->Drawing().height();
}

// Row r of rowCount, read in the middle of its band.
inline std::string MapRow(const QWidget& window, int row, int rowCount) {
    return MapLine(window, (2 * row + 1) * MapHeight(window) / (2 * rowCount));
}
