#include "ui/FileMap.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

FileMap::FileMap(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void FileMap::SetScale(std::int64_t fileLength, int rowCount) {
    m_fileLength = std::max<std::int64_t>(fileLength, 0);
    m_rowCount = std::max(rowCount, 1);
}

void FileMap::Clear() {
    if (m_drawing.size() != contentsRect().size()) {
        m_drawing = QImage(contentsRect().size(), QImage::Format_RGB32);
        m_drawingSize = m_drawing.size();
    }
    m_drawing.fill(Colour(Ink::Background));
    m_lastRect = QRect();
    m_changed = true;
}

void FileMap::Fill(int row, std::int64_t firstByte, std::int64_t lastByte, Ink ink) {
    const QRect rect = PixelRect(row, firstByte, lastByte);
    if (rect.isEmpty() || (rect == m_lastRect && ink == m_lastInk))
        return;
    QPainter painter(&m_drawing);
    painter.fillRect(rect, Colour(ink));
    m_lastRect = rect;
    m_lastInk = ink;
    m_changed = true;
}

void FileMap::ShowDrawing() {
    if (!m_changed)
        return;
    m_changed = false;
    update(contentsRect());
}

// Byte b covers the columns from b * width / length to (b + 1) * width / length; rows are
// bands of equal height that never overlap, so a row can be cleared without touching the
// next. Doubles keep the arithmetic free of overflow for any 64-bit length; their rounding
// is far below one pixel.
QRect FileMap::PixelRect(int row, std::int64_t firstByte, std::int64_t lastByte) const {
    const int width = m_drawingSize.width();
    const int height = m_drawingSize.height();
    firstByte = std::max<std::int64_t>(firstByte, 0);
    lastByte = std::min(lastByte, m_fileLength - 1);
    if (width <= 0 || height <= 0 || row < 0 || row >= m_rowCount || firstByte > lastByte)
        return {};

    const double columnsPerByte = static_cast<double>(width) / static_cast<double>(m_fileLength);
    const double left = std::floor(static_cast<double>(firstByte) * columnsPerByte);
    const double right = std::ceil(static_cast<double>(lastByte + 1) * columnsPerByte) - 1;
    const int x1 = static_cast<int>(std::clamp(left, 0.0, width - 1.0));
    const int x2 = std::max(x1, static_cast<int>(std::clamp(right, 0.0, width - 1.0)));

    const int y1 = static_cast<int>(static_cast<std::int64_t>(row) * height / m_rowCount);
    const int y2 = static_cast<int>((static_cast<std::int64_t>(row) + 1) * height / m_rowCount);
    return QRect(QPoint(x1, y1), QPoint(x2, std::max(y1, y2 - 1)));
}

QColor FileMap::Colour(Ink ink) const {
    return palette().color(ink == Ink::Foreground ? QPalette::Highlight : QPalette::Button);
}

void FileMap::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (m_drawing.isNull())
        painter.fillRect(contentsRect(), Colour(Ink::Background));
    else
        painter.drawImage(contentsRect().topLeft(), m_drawing);
}

void FileMap::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (!m_drawing.isNull() && m_drawing.size() != contentsRect().size())
        Clear();
}
