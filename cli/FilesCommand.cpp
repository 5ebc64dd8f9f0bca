#include "cli/FilesCommand.h"

#include "cli/CliStringIds.h"
#include "cli/ExitStatus.h"
#include "cli/ImageMap.h"
#include "cli/InterruptSignal.h"
#include "cli/ProgramMessage.h"
#include "cli/ProgressLine.h"
#include "filesystems/CopyFilesOut.h"
#include "filesystems/DamageStringIds.h"
#include "filesystems/FileStateStringIds.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"
#include "filesystems/PrintableName.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <unistd.h>

namespace {

std::string Text(int id, const std::string& param1 = {}, const std::string& param2 = {},
                 const std::string& param3 = {}) {
    return Language().LoadStringParam(id, param1, param2, param3);
}

std::string StateWord(const ImageEntry& entry) {
    switch (entry.state) {
    case ImageEntryState::Intact:
        return Text(entry.deleted ? FileStateStringId::Deleted : CliStringId::StateIntact);
    case ImageEntryState::Damaged:
        return Text(entry.deleted ? FileStateStringId::DeletedDamaged : CliStringId::StateDamaged);
    case ImageEntryState::Unknown:
        break;
    }
    return Text(entry.deleted ? FileStateStringId::DeletedNotRecoverable
                              : CliStringId::StateUnknown);
}

// The image opened with its lost ranges, or the exit status when it cannot be.
struct ImageAndVolumes {
    std::unique_ptr<ImageFiles> files;
    std::vector<std::size_t> readable; // volumes whose file system reads
    int failure = ExitStatus::Success;

    // Paths carry their volume's number when there is more than one to tell apart.
    std::string Prefix(std::size_t volume) const {
        return readable.size() > 1 ? std::to_string(volume + 1) + ":" : "";
    }
};

ImageAndVolumes OpenImage(const CommandLine& line) {
    ImageAndVolumes opened;
    const std::optional<LostRangesOfImage> lost = ReadImageMap(line);
    if (!lost) {
        opened.failure = ExitStatus::Failed;
        return opened;
    }
    opened.files = ImageFiles::Open(line.filesImage, lost->ranges);
    if (!opened.files) {
        PrintProgramMessage(Text(DamageStringId::ImageUnreadable, line.filesImage));
        opened.failure = ExitStatus::Failed;
        return opened;
    }
    for (std::size_t volume = 0; volume < opened.files->Volumes().size(); ++volume)
        if (opened.files->Volumes()[volume].state == VolumeState::Read)
            opened.readable.push_back(volume);
    if (opened.readable.empty()) {
        PrintProgramMessage(Text(DamageStringId::NoFileSystem));
        opened.failure = ExitStatus::Failed;
    }
    return opened;
}

class Lister {
public:
    explicit Lister(ImageFiles& files) : m_files(files) {}

    void List(std::size_t volume, std::uint64_t folder, const std::string& path, int depth) {
        if (m_visits.Enter(volume, folder, depth) != FolderVisits::Visit::Now)
            return;
        auto entries = m_files.List(volume, folder);
        if (!entries) {
            m_unreadable = true;
            return;
        }
        std::sort(entries->begin(), entries->end(),
                  [](const ImageEntry& a, const ImageEntry& b) { return a.name < b.name; });
        for (const ImageEntry& entry : *entries) {
            if (InterruptRequested())
                return;
            const bool isFolder = entry.type == ImageEntryType::Folder;
            const std::string inside = path + "/" + entry.name;
            // What a deleted file lost is not what the rescue lost of the files in use.
            m_damage = m_damage || (entry.state != ImageEntryState::Intact && !entry.deleted);
            if (entry.sizeImpossible) {
                Flush();
                PrintProgramMessage(Text(FileStateStringId::SizeImpossible, PrintableName(inside),
                                         FormatCount(entry.size)));
            }
            const bool sizeKnown = !isFolder && entry.state != ImageEntryState::Unknown;
            m_text += StateWord(entry) + "\t" +
                      (isFolder    ? std::string("-")
                       : sizeKnown ? std::to_string(entry.size)
                                   : std::string("?")) +
                      "\t" + PrintableName(inside) + (isFolder ? "/" : "") + "\n";
            if (m_text.size() > 1 << 16)
                Flush();
            if (Browsable(entry))
                List(volume, entry.address, inside, depth + 1);
        }
    }

    void Flush() {
        WriteAll(STDOUT_FILENO, m_text);
        m_text.clear();
    }

    bool Damage() const { return m_damage || m_unreadable; }

private:
    ImageFiles& m_files;
    FolderVisits m_visits;
    std::string m_text;
    bool m_damage = false;
    bool m_unreadable = false;
};

// Answers the copying from the command line: a name the target has already is handled as
// --existing says, and Ctrl-C stops after the piece under way.
class TerminalCopyHost final : public CopyOutHost {
public:
    TerminalCopyHost(const std::string& existing, bool quiet)
        : m_existing(existing == "replace"     ? Existing::Replace
                     : existing == "keep-both" ? Existing::KeepBoth
                                               : Existing::Skip),
          m_line(!quiet && ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1) {}
    ~TerminalCopyHost() override { m_line.Clear(); }

    Existing AskExisting(const std::string&, bool& sameForAll) override {
        sameForAll = true;
        return m_existing;
    }

    bool Progress(std::int64_t bytesDone, std::int64_t bytesTotal, std::int64_t filesDone,
                  std::int64_t filesTotal) override {
        if (m_line.Enabled() && m_line.Due())
            m_line.Show(Text(CliStringId::CopyProgress, FormatCount(filesDone),
                             FormatCount(filesTotal),
                             FormatCount(bytesDone) + " / " + FormatCount(bytesTotal)));
        return !InterruptRequested();
    }

private:
    Existing m_existing;
    ProgressLine m_line;
};

// "N:/path" names volume N; a plain "/path" the first volume with a file system.
std::optional<CopySelection> SelectionOf(const ImageAndVolumes& opened, const std::string& path) {
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t number = std::stoul(path.substr(0, std::min<std::size_t>(colon, 9)));
        if (number == 0 || number > opened.files->Volumes().size())
            return std::nullopt;
        return CopySelection{number - 1, path.substr(colon + 1), ""};
    }
    return CopySelection{opened.readable.front(), path, ""};
}

void Report(const CopyOutOutcome& outcome, const std::string& target) {
    for (const auto& [from, to] : outcome.renamed)
        PrintProgramMessage(
            Text(CliStringId::Renamed, PrintableName(from), PrintableName(to.substr(1))));
    for (const std::string& link : outcome.linksSkipped)
        PrintProgramMessage(Text(CliStringId::LinkNotCopied, PrintableName(link)));
    for (const std::string& name : outcome.skipped)
        PrintProgramMessage(Text(CliStringId::ExistingKept, PrintableName(name)));
    for (const std::string& path : outcome.failed)
        PrintProgramMessage(Text(CliStringId::NotReadable, PrintableName(path)));
    for (const std::string& path : outcome.unknown)
        PrintProgramMessage(Text(FileStateStringId::NotCopiedPlaceLost, PrintableName(path)));
    for (const std::string& path : outcome.foldersMetAgain)
        PrintProgramMessage(Text(FileStateStringId::FolderMetAgain, PrintableName(path)));
    for (const auto& [link, folder] : outcome.linksInTarget)
        PrintProgramMessage(Text(FileStateStringId::LinkInTarget, PrintableName(link.substr(1)),
                                 PrintableName(folder.substr(1))));
    if (!outcome.removedPartial.empty())
        PrintProgramMessage(
            Text(CliStringId::PartialRemoved, PrintableName(outcome.removedPartial.substr(1))));
    if (outcome.targetUnwritable)
        PrintProgramMessage(Text(CliStringId::TargetUnwritable, target));
    WriteAll(STDOUT_FILENO, Text(CliStringId::FilesCopied, FormatCount(outcome.filesCopied),
                                 FormatCount(outcome.bytesCopied), target) +
                                "\n");
    if (!outcome.damaged.empty())
        WriteAll(STDOUT_FILENO, Text(CliStringId::DamagedCopied,
                                     FormatCount(static_cast<std::int64_t>(outcome.damaged.size())),
                                     outcome.reportPath) +
                                    "\n");
    if (!outcome.unknown.empty())
        WriteAll(STDOUT_FILENO, Text(FileStateStringId::PlacesLost,
                                     FormatCount(static_cast<std::int64_t>(outcome.unknown.size())),
                                     outcome.reportPath) +
                                    "\n");
}

} // namespace

int ListImageFiles(const CommandLine& line) {
    ImageAndVolumes opened = OpenImage(line);
    if (opened.failure != ExitStatus::Success)
        return opened.failure;
    Lister lister(*opened.files);
    for (const std::size_t volume : opened.readable)
        lister.List(volume, opened.files->RootOf(volume), opened.Prefix(volume), 0);
    lister.Flush();
    if (InterruptRequested())
        return ExitStatus::Interrupted;
    return lister.Damage() ? ExitStatus::FilesDamaged : ExitStatus::Success;
}

int CopyImageFiles(const CommandLine& line) {
    ImageAndVolumes opened = OpenImage(line);
    if (opened.failure != ExitStatus::Success)
        return opened.failure;
    std::vector<CopySelection> selections;
    for (const std::string& path : line.copyPaths) {
        const std::optional<CopySelection> selection = SelectionOf(opened, path);
        if (!selection) {
            PrintProgramMessage(Text(CliStringId::NotInImage, path));
            return ExitStatus::Failed;
        }
        selections.push_back(*selection);
    }
    // All of it: each partition into a folder of its own where there are several.
    if (line.copyPaths.empty())
        for (const std::size_t volume : opened.readable)
            selections.push_back(
                {volume, "/",
                 opened.readable.size() > 1 ? PartitionFolder(volume) : std::string()});
    CopyOutOptions options{line.markDamaged, Text(CliStringId::DamagedFilesHeader),
                           line.withDeleted, Text(CliStringId::StateDamaged)};
    CopyOutOutcome outcome;
    {
        TerminalCopyHost host(line.existing, line.quiet);
        outcome = CopyFilesOut(*opened.files, selections, line.copyTarget, options, host);
    }
    for (const std::string& path : outcome.notFound)
        PrintProgramMessage(Text(CliStringId::NotInImage, path));
    Report(outcome, line.copyTarget);
    if (outcome.cancelled)
        return ExitStatus::Interrupted;
    if (outcome.targetUnwritable || !outcome.notFound.empty())
        return ExitStatus::Failed;
    return outcome.damaged.empty() && outcome.failed.empty() && outcome.unknown.empty()
               ? ExitStatus::Success
               : ExitStatus::FilesDamaged;
}
