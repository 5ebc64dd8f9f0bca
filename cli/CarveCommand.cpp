#include "cli/CarveCommand.h"

#include "carving/CarveFiles.h"
#include "carving/CarvingStringIds.h"
#include "cli/CliStringIds.h"
#include "cli/ExitStatus.h"
#include "cli/ImageMap.h"
#include "cli/InterruptSignal.h"
#include "cli/ProgramMessage.h"
#include "cli/ProgressLine.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"
#include "platform/NumberFormat.h"

#include <unistd.h>

namespace {

std::string Text(int id, const std::string& param1 = {}, const std::string& param2 = {},
                 const std::string& param3 = {}) {
    return Language().LoadStringParam(id, param1, param2, param3);
}

// Shows the search's progress on the terminal; Ctrl-C stops it.
class TerminalCarveHost final : public CarveHost {
public:
    explicit TerminalCarveHost(bool quiet)
        : m_line(!quiet && ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1) {}
    ~TerminalCarveHost() override { m_line.Clear(); }

    bool Progress(std::int64_t sectorsRead, std::int64_t sectorsTotal,
                  std::int64_t filesFound) override {
        if (m_line.Enabled() && m_line.Due())
            m_line.Show(Text(CarvingStringId::Progress, FormatCount(sectorsRead),
                             FormatCount(sectorsTotal), FormatCount(filesFound)));
        return !InterruptRequested();
    }

private:
    ProgressLine m_line;
};

} // namespace

int CarveImageFiles(const CommandLine& line) {
    const std::optional<LostRangesOfImage> lost = ReadImageMap(line);
    if (!lost)
        return ExitStatus::Failed;
    CarveOutcome outcome;
    {
        TerminalCarveHost host(line.quiet);
        outcome = CarveFiles(line.filesImage, lost->ranges, line.copyTarget,
                             Text(CliStringId::DamagedFilesHeader), host);
    }
    if (outcome.carverMissing) {
        PrintProgramMessage(Text(CarvingStringId::CarverMissing));
        return ExitStatus::Failed;
    }
    if (outcome.targetUnwritable)
        PrintProgramMessage(Text(CliStringId::TargetUnwritable, line.copyTarget));
    if (outcome.carverFailure != 0)
        PrintProgramMessage(
            Text(CarvingStringId::CarverFailed, std::to_string(outcome.carverFailure)));
    if (outcome.cancelled)
        PrintProgramMessage(Text(CarvingStringId::Stopped));
    std::string summary =
        Text(CarvingStringId::FilesFound,
             FormatCount(static_cast<std::int64_t>(outcome.files.size())), line.copyTarget) +
        "\n";
    if (outcome.Damaged() > 0)
        summary += Text(CarvingStringId::FoundDamaged, FormatCount(outcome.Damaged()),
                        outcome.reportPath) +
                   "\n";
    WriteAll(STDOUT_FILENO, summary);
    if (outcome.cancelled)
        return ExitStatus::Interrupted;
    if (outcome.targetUnwritable && outcome.files.empty())
        return ExitStatus::Failed;
    return outcome.Damaged() > 0 || outcome.carverFailure != 0 || outcome.targetUnwritable
               ? ExitStatus::FilesDamaged
               : ExitStatus::Success;
}
