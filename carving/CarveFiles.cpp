#include "carving/CarveFiles.h"

#include "carving/CarverPlan.h"
#include "carving/DfxmlReport.h"
#include "carving/PhotoRecProgress.h"
#include "filesystems/DamagedFilesFile.h"
#include "filesystems/LostRanges.h"
#include "filesystems/TargetNames.h"
#include "platform/FileDescriptor.h"
#include "platform/ReadRegularFile.h"
#include "platform/TargetFolder.h"
#include "platform/WatchedProcess.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* WorkFolderName = ".tellbrook-carving";

// PhotoRec's report: a few hundred bytes a file, so a million files fit.
constexpr std::size_t ReportLimit = std::size_t{1} << 30;

// Where a carved file lies in the image, as positions within the file that were not rescued.
std::vector<ByteRange> LostInFile(const CarvedFile& file, const LostRanges& lost) {
    std::vector<ByteRange> inFile;
    for (const CarvedRun& run : file.runs) {
        const std::int64_t length =
            std::min(run.length, std::max<std::int64_t>(file.size - run.fileOffset, 0));
        for (const ByteRange& piece : lost.PiecesIn(run.imageOffset, length))
            inFile.push_back({run.fileOffset + piece.start - run.imageOffset, piece.length});
    }
    std::sort(inFile.begin(), inFile.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    return inFile;
}

bool WriteZeros(int fd, std::span<const ByteRange> ranges) {
    if (ranges.empty())
        return true;
    const std::vector<std::byte> zeros(1 << 16);
    for (const ByteRange& range : ranges)
        for (std::int64_t done = 0; done < range.length;) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::int64_t>(range.length - done, 1 << 16));
            if (!WriteAllAt(fd, range.start + done, std::span(zeros.data(), piece)))
                return false;
            done += static_cast<std::int64_t>(piece);
        }
    return true;
}

std::string TypeOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// One search of one volume, its files moved into their folder of the target.
class SearchRun {
public:
    SearchRun(const CarverStep& step, TargetFolder& work, const std::string& workPath,
              std::size_t index)
        : m_step(step), m_name(std::to_string(index + 1)), m_folder(work.Folder(m_name)),
          m_path(workPath + "/" + m_name) {}

    bool Made() const { return m_folder != nullptr; }

    WatchedExit Search(const std::string& program, const std::string& image,
                       const std::function<bool(const PhotoRecProgress&)>& progress) {
        PhotoRecProgressReader reader;
        return RunWatched(program, PhotoRecArguments(m_step, image, m_path + "/found"), m_path,
                          {"TERM=vt100", "LC_ALL=C"}, [&](std::string_view piece) {
                              reader.Add(piece);
                              return progress(reader.Now());
                          });
    }

    // Moves what the search found (as its report lists it) into folder; its files not in the
    // report (one being written when it stopped) stay behind and go with the work folder.
    bool MoveFound(TargetFolder& folder, const std::string& folderPath, const LostRanges& lost,
                   std::vector<FoundFile>& found) {
        const FileReadResult report = ReadRegularFile(m_path + "/found.1/report.xml", ReportLimit);
        for (CarvedFile file : ReadDfxmlReport(report.content)) {
            const std::string name = fs::path(file.name).filename().string();
            TargetFolder* from = FolderHolding(name);
            if (from == nullptr)
                continue;
            // The file as written is what is weighed, whatever size the report gives it.
            const UniqueFd fd(from->OpenFile(name));
            struct stat status {};
            if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0)
                return false;
            file.size = status.st_size;
            const std::vector<ByteRange> lostInFile = LostInFile(file, lost);
            if (!WriteZeros(fd.Get(), lostInFile))
                return false;
            std::string placed = name;
            for (int number = 2; folder.Has(placed); ++number)
                placed = BeforeExtension(name, " (" + std::to_string(number) + ")");
            if (!folder.MoveHere(*from, name, placed))
                return false;
            std::int64_t bytesLost = 0;
            for (const ByteRange& range : lostInFile)
                bytesLost += range.length;
            found.push_back(
                {folderPath + "/" + placed, TypeOf(placed), file.size, bytesLost, lostInFile});
        }
        return true;
    }

private:
    // PhotoRec fills found.1, then found.2 and on, a few hundred files each, in the order
    // its report lists them: the folder of the last file is looked in first.
    TargetFolder* FolderHolding(const std::string& name) {
        if (name.empty() || name == "." || name == ".." || name == "report.xml")
            return nullptr;
        for (std::string folder = "found." + std::to_string(m_found.size() + 1);
             m_folder->Has(folder); folder = "found." + std::to_string(m_found.size() + 1))
            m_found.push_back(TargetFolder::Open(m_path + "/" + folder));
        for (std::size_t tried = 0; tried < m_found.size(); ++tried) {
            const std::size_t index = (m_lastFound + tried) % m_found.size();
            TargetFolder* folder = m_found[index].get();
            if (folder != nullptr && folder->Has(name) && !folder->IsLink(name)) {
                m_lastFound = index;
                return folder;
            }
        }
        return nullptr;
    }

    const CarverStep& m_step;
    std::string m_name;
    std::unique_ptr<TargetFolder> m_folder;
    std::string m_path;
    std::vector<std::unique_ptr<TargetFolder>> m_found; // found.1, found.2…
    std::size_t m_lastFound = 0;
};

} // namespace

std::int64_t CarveOutcome::Damaged() const {
    return std::count_if(files.begin(), files.end(),
                         [](const FoundFile& file) { return file.bytesLost > 0; });
}

CarveOutcome CarveFiles(const std::string& imagePath, std::span<const ByteRange> lost,
                        const std::string& targetPath, const std::string& reportHeader,
                        CarveHost& host) {
    CarveOutcome outcome;
    const std::string program = FindProgram("photorec");
    if (program.empty()) {
        outcome.carverMissing = true;
        return outcome;
    }
    const std::unique_ptr<TargetFolder> target = TargetFolder::OpenOrMake(targetPath);
    std::string workName = WorkFolderName;
    for (int number = 2; target && target->Has(workName); ++number)
        workName = std::string(WorkFolderName) + "-" + std::to_string(number);
    const std::unique_ptr<TargetFolder> work = target ? target->Folder(workName) : nullptr;
    if (!work) {
        outcome.targetUnwritable = true;
        return outcome;
    }
    // PhotoRec runs in its work folder: every path it is given is absolute.
    const std::string workPath = fs::absolute(targetPath).string() + "/" + workName;
    const std::string image = fs::absolute(imagePath).string();
    const std::vector<CarverStep> steps = PlanCarving(imagePath, lost);
    const LostRanges lostRanges(lost);
    std::int64_t sectorsTotal = 0;
    for (const CarverStep& step : steps)
        sectorsTotal += step.sectors;
    std::int64_t sectorsBefore = 0;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const CarverStep& step = steps[index];
        SearchRun run(step, *work, workPath, index);
        std::unique_ptr<TargetFolder> partition =
            step.into.empty() ? nullptr : target->Folder(step.into);
        TargetFolder* into = step.into.empty() ? target.get() : partition.get();
        if (!run.Made() || into == nullptr) {
            outcome.targetUnwritable = true;
            break;
        }
        const std::size_t foundBefore = outcome.files.size();
        const WatchedExit exit = run.Search(program, image, [&](const PhotoRecProgress& progress) {
            return host.Progress(sectorsBefore + std::min(progress.sectorsRead, step.sectors),
                                 sectorsTotal,
                                 static_cast<std::int64_t>(foundBefore) + progress.filesFound);
        });
        sectorsBefore += step.sectors;
        if (!run.MoveFound(*into, step.into.empty() ? "" : "/" + step.into, lostRanges,
                           outcome.files)) {
            outcome.targetUnwritable = true;
            break;
        }
        if (exit.stopped) {
            outcome.cancelled = true;
            break;
        }
        if (!exit.started || exit.status != 0) {
            outcome.carverFailure = exit.started ? exit.status : 127;
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(workPath, ignored);
    std::vector<CopiedDamage> damaged;
    for (const FoundFile& file : outcome.files)
        if (file.bytesLost > 0)
            damaged.push_back({file.path, file.bytesLost, file.lost});
    if (!damaged.empty())
        outcome.reportPath =
            WriteDamagedFilesFile(*target, reportHeader + "\n" + DamagedFileLines(damaged));
    return outcome;
}
