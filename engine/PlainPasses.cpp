#include "engine/PlainPasses.h"

#include <algorithm>

bool PlainPasses::Run() {
    const PieceGeometry& geometry = m_driver.Geometry();
    for (int level = 0; level <= geometry.LastLevel(); ++level) {
        const std::vector<ByteRange> toDo = m_driver.Map().RangesToDo();
        m_driver.BeginPass(level == 0 ? Phase::Dividing : Phase::Splitting, level, level + 1,
                           m_driver.PiecesIn(toDo, level));
        for (const ByteRange& range : toDo) {
            m_driver.ExpectRun(range);
            for (std::int64_t at = range.start; at < range.End();) {
                const std::int64_t end = std::min(geometry.PieceAt(at, level).End(), range.End());
                const ByteRange block{at, end - at};
                if (m_driver.Stopping(m_driver.Read(block)))
                    return false;
                at = block.End();
            }
        }
        if (!m_driver.SettleFailures())
            return false;
        const bool allRead = m_driver.ReadErrors() == 0;
        if (!m_driver.EndPass(allRead || level == geometry.LastLevel()))
            return false;
        if (allRead)
            break;
    }
    return true;
}
