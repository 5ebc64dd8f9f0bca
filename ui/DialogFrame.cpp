#include "ui/DialogFrame.h"

#include <QDialog>

namespace {
// The pixel layouts were drawn for a narrow 8-point dialog face; Arial has its widths (where
// Arial itself is missing, fontconfig maps it to a metric-compatible face).
constexpr const char* kDialogFontFamily = "Arial";
constexpr qreal kDialogFontPoints = 8;
} // namespace

void SetFixedDialogFrame(QDialog& dialog, QSize clientSize, Qt::WindowType kind) {
    dialog.setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFixedSize(clientSize);
    QFont font(QString::fromLatin1(kDialogFontFamily));
    font.setPointSizeF(kDialogFontPoints);
    dialog.setFont(font);
}
