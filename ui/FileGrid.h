#pragma once

#include "ui/MapBuckets.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

// The source as a grid of small square cells, left to right and top to bottom, as many as
// the widget holds (and the source has bytes, up to MapBuckets::BucketLimit). Each cell shows
// what the bytes it covers hold: copied, failed (any failed byte), not tried, or being read.
// Marks cost a few operations per block; the cells they touched are drawn when ShowDrawing
// asks, at screen rate, into an image the widget keeps, so a cell repaints only when it
// changed. Growing the widget shows more, smaller parts of the source.
class FileGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int CellSize = 8; // pixels, with one more between cells

    explicit FileGrid(QWidget* parent);
    Q_DISABLE_COPY_MOVE(FileGrid)

    // The colour of a state, the same on every desktop; the four differ in brightness too.
    static QColor Colour(MapBuckets::State state);

    // Nothing tried yet of a source of sourceLength bytes.
    void Reset(std::int64_t sourceLength);
    // Offsets are 0-based.
    void MarkCopied(std::int64_t offset, std::int64_t length, bool wasFailed) {
        m_buckets.MarkCopied(offset, length, wasFailed);
    }
    void MarkFailed(std::int64_t offset, std::int64_t length) {
        m_buckets.MarkFailed(offset, length);
    }
    void MarkNotTried(std::int64_t offset, std::int64_t length) {
        m_buckets.MarkNotTried(offset, length);
    }
    void SetBeingRead(std::int64_t offset, std::int64_t length) {
        m_buckets.SetBeingRead(offset, length);
    }
    // Draws the cells that changed since the last call and repaints them on screen.
    void ShowDrawing();

    const MapBuckets& Buckets() const { return m_buckets; }
    std::int64_t CellCount() const { return m_cellCount; }
    MapBuckets::State CellState(std::int64_t cell) const {
        return m_buckets.CellState(cell, m_cellCount);
    }
    // Where cell lies in the widget.
    QRect CellRect(std::int64_t cell) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    void DrawCells(std::int64_t first, std::int64_t last);

    MapBuckets m_buckets;
    QImage m_drawing;
    int m_columns = 0;
    std::int64_t m_cellCount = 0;
};
