#include "ui/FileGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int Pitch = FileGrid::CellSize + 1;
// Between and around the cells: darker than a cell not tried, lighter than a failed one.
const QColor Gaps(0x80, 0x80, 0x80);

} // namespace

FileGrid::FileGrid(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(Pitch * 8, Pitch * 4);
    Reset(0);
}

// Told apart by brightness as well as by hue, so that no colour vision is needed: from the
// lightest, not tried, to the darkest, failed (checked in the widget tests).
QColor FileGrid::Colour(MapBuckets::State state) {
    switch (state) {
    case MapBuckets::State::NotTried:
        return {0xf0, 0xf0, 0xf0};
    case MapBuckets::State::BeingRead:
        return {0xd8, 0x98, 0x00};
    case MapBuckets::State::Copied:
        return {0x28, 0x80, 0x3a};
    case MapBuckets::State::Failed:
        return {0x80, 0x0c, 0x0c};
    }
    return {};
}

void FileGrid::Reset(std::int64_t sourceLength) {
    m_buckets.Reset(sourceLength);
    Relayout();
}

// As many whole cells as fit, but never more than there are buckets to show.
void FileGrid::Relayout() {
    m_columns = std::max(1, (width() + 1) / Pitch);
    const std::int64_t rows = std::max(0, (height() + 1) / Pitch);
    m_cellCount = std::min(m_columns * rows, m_buckets.BucketCount());
    if (m_drawing.size() != size())
        m_drawing = QImage(size(), QImage::Format_RGB32);
    m_drawing.fill(Gaps);
    m_buckets.TakeChangedCells(m_cellCount);
    DrawCells(0, m_cellCount - 1);
    update();
}

QRect FileGrid::CellRect(std::int64_t cell) const {
    const auto row = static_cast<int>(cell / m_columns);
    const auto column = static_cast<int>(cell % m_columns);
    return {column * Pitch, row * Pitch, CellSize, CellSize};
}

void FileGrid::DrawCells(std::int64_t first, std::int64_t last) {
    QPainter painter(&m_drawing);
    for (std::int64_t cell = first; cell <= last; ++cell)
        painter.fillRect(CellRect(cell), Colour(CellState(cell)));
}

void FileGrid::ShowDrawing() {
    const MapBuckets::CellRange changed = m_buckets.TakeChangedCells(m_cellCount);
    if (changed.first > changed.last)
        return;
    DrawCells(changed.first, changed.last);
    const QRect first = CellRect(changed.first);
    const QRect last = CellRect(changed.last);
    // Whole rows from the first changed cell's to the last's.
    update(QRect(0, first.top(), width(), last.bottom() - first.top() + 1));
}

void FileGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), m_drawing, event->rect());
}

void FileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}
