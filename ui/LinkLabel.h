#pragma once

#include <QLabel>

// A label that works as a link: drawn in the highlight colour, a pointing hand over it,
// and a click (press and release on the label) reported through clicked().
class LinkLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(QWidget* parent);

    bool IsUnderlined() const { return font().underline(); }
    void SetUnderlined(bool underlined);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
