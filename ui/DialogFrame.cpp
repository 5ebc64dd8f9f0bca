#include "ui/DialogFrame.h"

#include <QDialog>

namespace {
constexpr qreal kDialogFontPoints = 8;
}

void SetFixedDialogFrame(QDialog& dialog, QSize clientSize, Qt::WindowType kind) {
    dialog.setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFixedSize(clientSize);
    QFont font = dialog.font();
    font.setPointSizeF(kDialogFontPoints);
    dialog.setFont(font);
}
