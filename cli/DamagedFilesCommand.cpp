#include "cli/DamagedFilesCommand.h"

#include "cli/ExitStatus.h"
#include "cli/InterruptSignal.h"
#include "cli/ProgramMessage.h"
#include "filesystems/DamageList.h"
#include "filesystems/DamageStringIds.h"
#include "filesystems/DamagedFilesOfImage.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"
#include "platform/NumberFormat.h"

#include <unistd.h>

int ListDamagedFiles(const std::string& imagePath, const std::string& mapPath) {
    // Ctrl-C stops the scan the next time it asks whether to go on; the list so far is printed.
    const ProgressCallback goOn = [](const ScanProgress&) {
        return !InterruptRequested();
    };
    const DamagedFilesOfImage check = CheckImageForDamage(imagePath, mapPath, {}, goOn);
    if (check.problemId != 0) {
        PrintProgramMessage(Language().LoadStringParam(check.problemId, check.problemParam));
        return ExitStatus::Failed;
    }
    const DamageReport& report = check.report;
    WriteAll(STDOUT_FILENO, DamageListText(report));
    for (const int note : PartialNotes(report.partialReasons))
        PrintProgramMessage(Language().LoadString(note));
    if (check.neverTried > 0)
        PrintProgramMessage(
            Language().LoadStringParam(DamageStringId::NeverTried, FormatCount(check.neverTried)));
    if ((report.partialReasons & PartialCancelled) != 0)
        return ExitStatus::Interrupted;
    return MayHaveDamage(report) ? ExitStatus::FilesDamaged : ExitStatus::Success;
}
