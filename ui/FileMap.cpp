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
    Clear();
}

void FileMap::Clear() {
    if (m_drawing.size() != contentsRect().size()) {
        m_drawing = QImage(contentsRect().size(), QImage::Format_RGB32);
        m_drawingSize = m_drawing.size();
    }
    m_drawing.fill(Colour(Ink::Background));
    m_marks.assign(static_cast<std::size_t>(std::max(m_drawingSize.width(), 0)) *
                       static_cast<std::size_t>(m_rowCount),
                   false);
    m_lastRow = -1;
    m_changed = true;
}

void FileMap::Fill(int row, std::int64_t firstByte, std::int64_t lastByte, Ink ink) {
    const Span columns = Columns(firstByte, lastByte);
    if (row < 0 || row >= m_rowCount || columns.first > columns.last ||
        (row == m_lastRow && columns == m_lastColumns && ink == m_lastInk))
        return;
    const auto rowStart = static_cast<std::size_t>(row) * m_drawingSize.width();
    std::fill(m_marks.begin() + static_cast<std::ptrdiff_t>(rowStart + columns.first),
              m_marks.begin() + static_cast<std::ptrdiff_t>(rowStart + columns.last + 1),
              ink == Ink::Foreground);

    if (RowsShareLines()) {
        RedrawSharedLine(row, columns);
    } else {
        const Span lines = Lines(row);
        QPainter painter(&m_drawing);
        painter.fillRect(
            QRect(QPoint(columns.first, lines.first), QPoint(columns.last, lines.last)),
            Colour(ink));
    }
    m_lastRow = row;
    m_lastColumns = columns;
    m_lastInk = ink;
    m_changed = true;
}

void FileMap::ShowDrawing() {
    if (!m_changed)
        return;
    m_changed = false;
    update(contentsRect());
}

// Byte b covers the columns from b * width / length to (b + 1) * width / length. Doubles keep
// the arithmetic free of overflow for any 64-bit length; their rounding is far below one
// pixel. Empty (first > last) when nothing of the range lies on the map.
FileMap::Span FileMap::Columns(std::int64_t firstByte, std::int64_t lastByte) const {
    const int width = m_drawingSize.width();
    firstByte = std::max<std::int64_t>(firstByte, 0);
    lastByte = std::min(lastByte, m_fileLength - 1);
    if (width <= 0 || m_drawingSize.height() <= 0 || firstByte > lastByte)
        return {};

    const double columnsPerByte = static_cast<double>(width) / static_cast<double>(m_fileLength);
    const double left = std::floor(static_cast<double>(firstByte) * columnsPerByte);
    const double right = std::ceil(static_cast<double>(lastByte + 1) * columnsPerByte) - 1;
    const int x1 = static_cast<int>(std::clamp(left, 0.0, width - 1.0));
    const int x2 = std::max(x1, static_cast<int>(std::clamp(right, 0.0, width - 1.0)));
    return {x1, x2};
}

bool FileMap::RowsShareLines() const {
    return m_rowCount > m_drawingSize.height();
}

// While there are lines enough, rows are bands of equal height that never overlap, so a row
// can be cleared without touching the next. Otherwise each row is one line: row 0 the top
// one, the other rows spread in order over the lines below it.
FileMap::Span FileMap::Lines(int row) const {
    const std::int64_t height = m_drawingSize.height();
    if (!RowsShareLines()) {
        const auto top = static_cast<int>(row * height / m_rowCount);
        const auto bottom = static_cast<int>((row + 1) * height / m_rowCount - 1);
        return {top, bottom};
    }
    if (row == 0 || height < 2)
        return {0, 0};
    const auto line = static_cast<int>(1 + (row - 1) * (height - 1) / (m_rowCount - 1));
    return {line, line};
}

// A column of the line row shares with others shows the highlight when any row on that line
// is marked there.
void FileMap::RedrawSharedLine(int row, Span columns) {
    const int line = Lines(row).first;
    int firstRow = row;
    while (firstRow > 0 && Lines(firstRow - 1).first == line)
        --firstRow;
    int endRow = row + 1;
    while (endRow < m_rowCount && Lines(endRow).first == line)
        ++endRow;

    const QRgb foreground = Colour(Ink::Foreground).rgb();
    const QRgb background = Colour(Ink::Background).rgb();
    const auto width = static_cast<std::size_t>(m_drawingSize.width());
    auto* pixels = reinterpret_cast<QRgb*>(m_drawing.scanLine(line));
    for (int x = columns.first; x <= columns.last; ++x) {
        bool marked = false;
        for (int row = firstRow; row < endRow && !marked; ++row)
            marked = m_marks[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(x)];
        pixels[x] = marked ? foreground : background;
    }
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
