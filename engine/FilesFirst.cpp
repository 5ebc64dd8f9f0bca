/*
 * Runs a job in parts by changing which ranges the pass driver shows to the skipping rescue. The
 * guide's survey decides whether there is a part for the files; without one, the rescue goes over
 * the whole map. A part that does not finish makes Run return false at once, and the later parts
 * are not started.
 */
#include "engine/FilesFirst.h"

#include "engine/SkippingRescue.h"
#include "engine/StringIds.h"
#include "engine/StructureReads.h"
#include "platform/NumberFormat.h"

namespace {

// Bad sectors are left out, so files with only copied bytes and bad sectors need no further pass.
bool HasWork(const RescueMap& map) {
    return map.Total(MapStatus::NotTried) + map.Total(MapStatus::Failed) +
               map.Total(MapStatus::NonScraped) >
           0;
}

} // namespace

// If a skipping rescue has 5 passes, the first total is 1 + 2 * 5 = 11, or 6 with filesOnly.
FilesFirst::FilesFirst(PassDriver& driver, FileSystemGuide& guide, std::int64_t sectorSize,
                       bool filesOnly)
    : m_driver(driver), m_guide(guide), m_sectorSize(sectorSize), m_filesOnly(filesOnly),
      m_rescuePasses(SkippingRescue(driver, sectorSize).PassTotal()),
      // Until the structures say where the files lie: the structures, then a skipping
      // rescue for the files and one for the rest.
      m_passTotal(1 + (filesOnly ? 1 : 2) * m_rescuePasses) {}

bool FilesFirst::Run() {
    FileSystemGuide::Survey survey;
    if (!ReadStructures(survey))
        return false;
    if (!survey.files.empty()) {
        CopyFromTheStart();
        m_driver.RestrictTo(survey.files);
        if (HasWork(m_driver.Map())) {
            m_driver.Host().AddLogLine(StringId::FilesFirstFiles,
                                       FormatCount(TotalLength(survey.files)), "", "");
            if (!Rescue(m_filesOnly ? 0 : m_rescuePasses))
                return false;
        }
        if (m_filesOnly) {
            // The record's map covers the whole source and the driver's only the files: 900
            // untried bytes less 100 leaves 800 outside them.
            m_leftUnread = m_driver.Record().Map().Total(MapStatus::NotTried) -
                           m_driver.Map().Total(MapStatus::NotTried);
            m_driver.Host().AddLogLine(StringId::FilesOnlyStopped, FormatCount(m_leftUnread), "",
                                       "");
            return true;
        }
        m_driver.LiftDomain();
    }
    // Also reached with filesOnly when the survey named no files.
    m_driver.Host().AddLogLine(StringId::FilesFirstRest, "", "", "");
    CopyFromTheStart();
    return Rescue(0);
}

bool FilesFirst::ReadStructures(FileSystemGuide::Survey& survey) {
    m_driver.BeginPass(Phase::ReadingStructures, 0, 1,
                       m_driver.PiecesIn(m_driver.RangesWith(MapStatus::NotTried), 0));
    StructureReads reads(m_driver);
    survey = m_guide.Explore(reads);
    // A stopping job feeds the guide 0xFF bytes, so the survey drawn from them is not acted on.
    if (reads.Stopped())
        return false;
    for (const FileSystemGuide::Note& note : survey.notes)
        m_driver.Host().AddLogLine(note.stringId, note.param1, note.param2, note.param3);
    return m_driver.EndPass(false);
}

// Corrects the total for the map as it stands now: 1 pass run, 4 in this rescue and 5 after it
// make 10.
bool FilesFirst::Rescue(int passesAfter) {
    SkippingRescue rescue(m_driver, m_sectorSize);
    m_driver.SetPassTotal(m_driver.PassesRun() + rescue.PassTotal() + passesAfter);
    return rescue.Run();
}

void FilesFirst::CopyFromTheStart() {
    m_driver.Record().PassStarting(1, m_driver.Geometry().FirstSize(), MapPhase::Copying);
    m_driver.Record().MovedTo(0);
}
