#pragma once

#include <QFrame>
#include <QImage>
#include <cstdint>

// A map of a file: x runs over the file's bytes, from byte 0 at the left edge to the last
// byte at the right edge; y over a number of rows, top to bottom. The map keeps its drawing
// in an image of its own, so nothing is lost when it is covered, and it only repaints when
// asked to (ShowDrawing), never per fill.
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
    QRect PixelRect(int row, std::int64_t firstByte, std::int64_t lastByte) const;
    QColor Colour(Ink ink) const;

    QImage m_drawing;
    // The image's size, kept apart: asking the image is a library call, and every fill asks.
    QSize m_drawingSize;
    std::int64_t m_fileLength = 0;
    int m_rowCount = 1;
    // The last rectangle drawn: a fill that would draw it again changes nothing. Most fills
    // of a pass fall on the same pixels as the one before, so this keeps them cheap.
    QRect m_lastRect;
    Ink m_lastInk = Ink::Background;
    bool m_changed = false;
};
