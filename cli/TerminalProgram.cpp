#include "cli/TerminalProgram.h"

#include "cli/CarveCommand.h"
#include "cli/CliStringIds.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleHost.h"
#include "cli/DamagedFilesCommand.h"
#include "cli/ExitStatus.h"
#include "cli/FilesAskingOnTerminal.h"
#include "cli/FilesCommand.h"
#include "cli/InterruptSignal.h"
#include "cli/LanguageChoice.h"
#include "cli/LogFile.h"
#include "cli/ProgramMessage.h"
#include "cli/WatchedReading.h"
#include "engine/CopyJob.h"
#include "filesystems/PrintableName.h"
#include "filesystems/RescueJob.h"
#include "filesystems/RescueSummary.h"
#include "lang/LanguageSources.h"
#include "lang/LanguageWords.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "platform/UserLocale.h"
#include "settings/mdlOptions.h"

#include <optional>
#include <unistd.h>

namespace {

// What the window's start-up does before it shows a window: the stored options over their
// defaults, every language, the stored one selected, and the user's number symbols. The
// options are only read: the terminal program is not the window's session and never saves
// them. Its switches come from the command line alone, so that a script does the same
// whatever was last ticked in the window.
void StartUpWithoutWindows(const std::string& languageDirectory) {
    SetDefaultOptions();
    LoadOptions();
    LoadLanguageSources(Language(), languageDirectory);
    Language().LocaleID(Options().LocaleID);
    const NumberSymbols symbols = UserNumberSymbols();
    SetNumberSeparators({symbols.grouping, symbols.decimal});
}

// "tellbrook-cli: ARGUMENT: message", then the usage line.
int RefuseArgument(const ArgumentError& error) {
    const std::string argument = error.argument.empty() ? "" : error.argument + ": ";
    PrintProgramMessage(argument + Language().LoadStringParam(error.stringId, error.param));
    WriteAll(STDERR_FILENO, UsageLine() + "\n");
    return ExitStatus::Failed;
}

std::optional<ArgumentError> SelectLanguage(const std::string& choice) {
    if (choice.empty())
        return std::nullopt;
    const std::int32_t localeId = FindLanguage(Language(), choice);
    if (localeId == 0)
        return ArgumentError{"--language " + choice, CliStringId::UnknownLanguage,
                             AvailableLanguages(Language())};
    Language().LocaleID(localeId);
    return std::nullopt;
}

// The log must never land on the files of the job: emptying it would destroy one of them.
std::optional<ArgumentError> OpenLog(const CommandLine& line, LogFile& log) {
    if (line.logPath.empty())
        return std::nullopt;
    const std::string argument = "--log " + line.logPath;
    FileSystem& files = LocalFileSystem();
    if (files.SameFile(line.logPath, line.source) || files.SameFile(line.logPath, line.destination))
        return ArgumentError{argument, CliStringId::LogIsSourceOrDestination, ""};
    if (!log.Open(line.logPath))
        return ArgumentError{argument, CliStringId::LogCannotBeWritten, ""};
    return std::nullopt;
}

// After a job that ran to its end, its last lines say in plain words where the copy is and
// what it lost, down to the files, and how to get at them.
void SayWhereTheFilesAre(const std::string& destination, const JobFigures& figures,
                         const std::string& mapPath) {
    const RescueOutcome outcome{destination, figures.unreadable, figures.sourceLength,
                                figures.notTried};
    std::optional<DamagedFilesOfImage> damage;
    if (WorthCheckingForDamage(outcome, !mapPath.empty())) {
        WriteAll(STDOUT_FILENO, Language().LoadString(CliStringId::LookingForDamagedFiles) + "\n");
        damage = CheckImageForDamage(destination, mapPath);
    }
    const SummaryWords words{TextsOf(Language()), ByteUnitNames(Language())};
    std::string lines;
    for (const std::string& sentence : RescueSummary(outcome, damage ? &*damage : nullptr, words))
        lines += sentence + "\n";
    lines +=
        Language().LoadStringParam(CliStringId::SeeTheFiles, PrintableName(destination)) + "\n";
    WriteAll(STDOUT_FILENO, lines);
}

int RunJob(const CommandLine& line, LogFile& log) {
    ConsoleHost host(
        {line.assumeYes, line.fresh, line.quiet, log.IsOpen() ? &log : nullptr, line.logPath});
    FilesAskingOnTerminal files;
    WatchedReading reading([&host](std::chrono::milliseconds waited) { host.ShowWaiting(waited); },
                           ReadWaitWorthShowing);
    RescueJob rescue(host, files, reading);
    CopyJob& job = rescue.Job();
    host.Attach(job);
    job.RunJob(line.source, line.destination, line.blockSizes,
               {.emptyDestination = !line.keepDestination,
                .flushingWrite = line.flushingWrite,
                .rescueMap = !line.noMap,
                // Damaged areas are skipped first unless plain passes were asked for alone.
                .skipDamaged = line.skipDamaged || !line.plainPasses,
                .filesFirst = line.filesFirst || line.filesOnly,
                .filesOnly = line.filesOnly,
                .mapPath = line.mapPath,
                .outageLimit = std::chrono::seconds(line.outageLimit),
                .giveUpAfter = std::chrono::seconds(line.giveUpAfter)});
    const int status = host.Finish();
    if (!line.quiet && (status == ExitStatus::Success || status == ExitStatus::BytesLost))
        SayWhereTheFilesAre(line.destination, host.Figures(), job.KeptMapPath());
    return status;
}

} // namespace

int RunTerminalProgram(const std::vector<std::string>& arguments,
                       const std::string& languageDirectory) {
    CatchInterrupts();
    StartUpWithoutWindows(languageDirectory);

    auto parsed = ParseCommandLine(arguments);
    if (const auto* error = std::get_if<ArgumentError>(&parsed))
        return RefuseArgument(*error);
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.help) {
        WriteAll(STDOUT_FILENO, HelpText());
        return ExitStatus::Success;
    }
    if (line.version) {
        WriteAll(STDOUT_FILENO, "tellbrook-cli " TELLBROOK_VERSION "\n");
        return ExitStatus::Success;
    }
    if (const auto error = SelectLanguage(line.language))
        return RefuseArgument(*error);
    if (line.damagedFiles)
        return ListDamagedFiles(line.damagedImage, line.damagedMap);
    if (line.listFiles)
        return ListImageFiles(line);
    if (line.copyFiles)
        return CopyImageFiles(line);
    if (line.carve)
        return CarveImageFiles(line);
    LogFile log;
    if (const auto error = OpenLog(line, log))
        return RefuseArgument(*error);
    return RunJob(line, log);
}
