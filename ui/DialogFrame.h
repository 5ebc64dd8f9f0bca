#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QDialog;
class QWidget;

// Gives a dialog the frame every dialog of this program has: fixed size with a client area
// of exactly clientSize, a close box but no minimise or maximise button, and the narrow
// 8-point dialog font its pixel layout was drawn for. kind is Qt::Dialog, or Qt::Tool for a small
// caption bar. No taskbar entry is needed: dialogs are transient windows, for their owner
// or, without one, for the application.
void SetFixedDialogFrame(QDialog& dialog, QSize clientSize, Qt::WindowType kind = Qt::Dialog);

// Creates a control of a fixed-layout dialog: its control name doubles as its object name,
// so code and tests can find it by that name.
template <typename Control> Control* AddControl(QWidget* parent, const char* name, QRect geometry) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}
