#include "tests/support/ReadLogFigures.h"

#include <algorithm>
#include <iterator>
#include <map>

ReadLogFigures FiguresOf(const std::vector<FaultyDiskMount::ServerRead>& log) {
    ReadLogFigures figures;
    BytesRead read;
    std::int64_t failedSoFar = 0;
    for (const FaultyDiskMount::ServerRead& entry : log) {
        ++figures.reads;
        if (!entry.ok) {
            ++figures.failed;
            ++failedSoFar;
        } else if (entry.length > 0 && read.Add(entry.offset, entry.offset + entry.length)) {
            figures.failedBeforeComplete = failedSoFar;
            figures.readsUntilComplete = figures.reads;
        }
    }
    figures.bytesRead = read.Total();
    return figures;
}
