#pragma once

#include <QLabel>
#include <QString>

// A one-line label for a value that may be longer than the room it has, such as a path:
// what does not fit is left out in the middle and shown as "…", and the whole text is the
// tooltip. The label asks for the room of its whole text but makes do with less.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent);
    Q_DISABLE_COPY_MOVE(ElidedLabel)

    void SetFullText(const QString& text);
    const QString& FullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_fullText;
};
