#include "ui/MapLegend.h"

#include "ui/FileGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int SwatchGap = 4; // between a swatch and its name
constexpr int EntryGap = 8;  // between one entry and the next

// A small square of a state's colour, framed so that the lightest shows.
QPixmap Swatch(MapBuckets::State state) {
    QPixmap swatch(FileGrid::CellSize + 2, FileGrid::CellSize + 2);
    swatch.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&swatch);
    painter.fillRect(1, 1, FileGrid::CellSize, FileGrid::CellSize, FileGrid::Colour(state));
    return swatch;
}

} // namespace

MapLegend::MapLegend(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(EntryGap);
    m_grid->setVerticalSpacing(1);
    const std::pair<const char*, MapBuckets::State> states[] = {
        {"lblLegendCopied", MapBuckets::State::Copied},
        {"lblLegendFailed", MapBuckets::State::Failed},
        {"lblLegendNotTried", MapBuckets::State::NotTried},
        {"lblLegendBeingRead", MapBuckets::State::BeingRead},
    };
    for (const auto& [name, state] : states) {
        auto* entry = new QWidget(this);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(SwatchGap);
        auto* swatch = new QLabel(entry);
        swatch->setPixmap(Swatch(state));
        auto* label = new QLabel(entry);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        row->addWidget(swatch);
        row->addWidget(label);
        row->addStretch(1); // a name stays beside its swatch in a wider column
        m_entries.push_back(entry);
        m_names.push_back(label);
    }
    Arrange();
}

void MapLegend::SetNames(const std::vector<QString>& names) {
    for (std::size_t entry = 0; entry < m_names.size() && entry < names.size(); ++entry)
        m_names[entry]->setText(names[entry]);
    Arrange();
}

void MapLegend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

int MapLegend::OneRowWidth() const {
    int width = EntryGap * static_cast<int>(m_entries.size() - 1);
    for (const QWidget* entry : m_entries)
        width += entry->sizeHint().width();
    return width;
}

// The legend spans the panel, so its width never depends on its rows: arranging cannot
// change the width it was arranged for.
void MapLegend::Arrange() {
    const int columns = OneRowWidth() <= width() ? static_cast<int>(m_entries.size()) : 2;
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget* entry : m_entries)
        m_grid->removeWidget(entry);
    for (int at = 0; at < static_cast<int>(m_entries.size()); ++at)
        m_grid->addWidget(m_entries[static_cast<std::size_t>(at)], at / columns, at % columns);
    // Whatever room is left stays after the last column.
    for (int column = 0; column <= static_cast<int>(m_entries.size()); ++column)
        m_grid->setColumnStretch(column, column == columns ? 1 : 0);
}
