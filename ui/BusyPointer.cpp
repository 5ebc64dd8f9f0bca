#include "ui/BusyPointer.h"

#include "lang/mdlLang.h"

#include <QApplication>

void InstallBusyPointer() {
    Language().SetBusyHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        if (!busy)
            QApplication::restoreOverrideCursor();
    });
}
