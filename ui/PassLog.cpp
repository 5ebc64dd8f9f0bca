#include "ui/PassLog.h"

#include <QListWidget>

void AppendLogLine(QListWidget& log, const QString& text, std::int32_t maxLineCount) {
    log.addItem(text);
    const int count = log.count();
    if (log.currentRow() == count - 2)
        log.setCurrentRow(count - 1);
    if (count > maxLineCount) {
        const bool firstSelected = log.currentRow() == 0;
        delete log.takeItem(0);
        // The list would move the selection to the next line; the line picked is gone.
        if (firstSelected)
            log.setCurrentRow(-1);
    }
}
