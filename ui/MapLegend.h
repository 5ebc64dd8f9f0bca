#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QGridLayout;
class QLabel;

// The legend under the details' grid: a swatch of each state's colour beside its name. The
// entries stand in one row where the width allows, else in two rows of two, so that no
// name is cut in a language with long words or in a narrow window.
class MapLegend final : public QWidget {
    Q_OBJECT

public:
    explicit MapLegend(QWidget* parent);
    Q_DISABLE_COPY_MOVE(MapLegend)

    // Names in the order copied, failed, not tried, being read.
    void SetNames(const std::vector<QString>& names);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int OneRowWidth() const;
    void Arrange();

    QGridLayout* m_grid = nullptr;
    std::vector<QWidget*> m_entries;
    std::vector<QLabel*> m_names;
    int m_columns = 0; // entries per row as arranged; 0 before the first arrangement
};
