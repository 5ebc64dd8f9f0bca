#pragma once

#include <QFrame>
#include <QImage>
#include <cstdint>
#include <vector>

// A map of a file: x runs over the file's bytes, from byte 0 at the left edge to the last
// byte at the right edge; y over a number of rows, top to bottom. The map keeps its drawing
// in an image of its own, so nothing is lost when it is covered, and it only repaints when
// asked to (ShowDrawing), never per fill.
//
// Each row is a band of whole pixel lines while there are lines enough. With more rows than
// lines, row 0 keeps the top line to itself and the other rows share the lines below in
// order; a shared line shows every mark of every row on it, so no row's fill ever erases
// what another row drew.
class FileMap final : public QFrame {
    Q_OBJECT

public:
    enum class Ink {
        Foreground, // the system's highlight colour
        Background, // the system's button face
    };

    explicit FileMap(QWidget* parent);
    Q_DISABLE_COPY_MOVE(FileMap)

    // Any length works: 0 bytes leaves nothing to draw, one byte spans the whole width.
    // Clears the map.
    void SetScale(std::int64_t fileLength, int rowCount);
    // The whole map in the background colour.
    void Clear();
    // Bytes firstByte to lastByte (0-based, both included) of one row. Every range that is
    // not empty shows at least one pixel wide, however narrow it is.
    void Fill(int row, std::int64_t firstByte, std::int64_t lastByte, Ink ink);
    // Repaints the map on screen if its drawing changed since the last call.
    void ShowDrawing();

    const QImage& Drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Span {
        int first = 0; // both included
        int last = -1;
        bool operator==(const Span&) const = default;
    };

    Span Columns(std::int64_t firstByte, std::int64_t lastByte) const;
    Span Lines(int row) const;
    bool RowsShareLines() const;
    void RedrawSharedLine(int row, Span columns);
    QColor Colour(Ink ink) const;

    QImage m_drawing;
    // The image's size, kept apart: asking the image is a library call, and every fill asks.
    QSize m_drawingSize;
    std::int64_t m_fileLength = 0;
    int m_rowCount = 1;
    // Which columns of each row are marked, row after row, so that a line several rows
    // share can be drawn again from all of them.
    std::vector<bool> m_marks;
    // The last fill drawn: one that would draw it again changes nothing. Most fills of a
    // pass fall on the same pixels as the one before, so this keeps them cheap.
    int m_lastRow = -1;
    Span m_lastColumns;
    Ink m_lastInk = Ink::Background;
    bool m_changed = false;
};
