/*
 * Copies chosen files, folders and links from an image into a target folder and gathers in one
 * CopyOutOutcome what could not go over as it was. CopyFilesOut first finds and counts the
 * selections, so that the progress has its totals before the first byte is written, then hands
 * each to one Copier, which walks folders by recursion. An entry that cannot be read is listed and
 * the walk goes on, whereas cancelling or an unwritable target sets a flag in the outcome that
 * makes each later Copy return at once. The report is written last, when its lists are complete.
 */
#include "filesystems/CopyFilesOut.h"

#include "filesystems/DamagedFilesFile.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/PrintableName.h"
#include "filesystems/TargetNames.h"
#include "platform/FileDescriptor.h"
#include "platform/TargetFolder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

namespace {

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives none, which FindEntry and
// CopyFilesOut take to mean the root.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash find returns npos, which min turns into the path's end; start
        // then passes size() and the loop ends.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Both "" and "/" stand for the root, so a name there becomes "/name" and not "//name". PlaceFile
// and ReportText rely on the leading slash when they cut it off with substr(1).
std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder == "/" ? "/" + name : folder + "/" + name;
}

// Where a link in folder pointing to target leads, "." and ".." resolved; nothing for an
// absolute target (it names the old system's root, not the image's) or one above the root.
std::optional<std::string> LinkDestination(const std::string& folder, const std::string& target) {
    if (target.empty() || target.front() == '/')
        return std::nullopt;
    std::vector<std::string> parts = Components(folder);
    // For a link in /a/b, "../c" takes b off and adds c, giving /a/c; "../../../c" finds no part
    // left at its third ".." and has no destination.
    for (const std::string& part : Components(target)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

// The slash after root tells /a/b, which lies within /a, from /ab, which does not. Equality is
// tested first, so a path that gets as far as the index is longer than root and the index lies
// inside it.
bool Within(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

// The platform's writer, which loops over short and interrupted writes.
bool WriteAll(int fd, std::span<const std::byte> data) {
    return ::WriteAll(fd,
                      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Holds what one run shares: the folders met, an answer given for all existing names, and the
// progress counts. Count must have seen every selection before the first Copy, or the totals shown
// to the host would be too small. Counting and copying keep separate records of folders met, since
// one shared record would make a folder that was counted look like a repeat when its turn to be
// copied comes.
class Copier {
public:
    Copier(ImageFiles& image, const CopyOutOptions& options, CopyOutHost& host,
           CopyOutOutcome& outcome)
        : m_image(image), m_options(options), m_host(host), m_outcome(outcome) {}

    // Counts what a selection holds, for the progress.
    void Count(std::size_t volume, const ImageEntry& entry, int depth) {
        // Files of unknown state stay out of the totals because Copy writes nothing for them.
        if (entry.type == ImageEntryType::File && entry.state != ImageEntryState::Unknown) {
            ++m_filesTotal;
            m_bytesTotal += entry.size;
            return;
        }
        // A folder met again or nested too deep adds nothing, just as CopyFolder does not copy it.
        if (!Browsable(entry) ||
            m_counted.Enter(volume, entry.address, depth) != FolderVisits::Visit::Now)
            return;
        if (const auto entries = m_image.List(volume, entry.address))
            for (const ImageEntry& inner : *entries)
                if (Wanted(inner, entry))
                    Count(volume, inner, depth + 1);
    }

    // Whether an entry of a folder being copied is copied with it: everything of a deleted
    // folder, which holds nothing else.
    bool Wanted(const ImageEntry& entry, const ImageEntry& folder) const {
        return m_options.withDeleted || !entry.deleted || folder.deleted;
    }

    // Copies entry, found at imagePath, into folder as one of its names. copiedRoot is the
    // image path of what the user chose: links may point anywhere inside it.
    void Copy(std::size_t volume, const ImageEntry& entry, const std::string& imagePath,
              TargetFolder& folder, TargetNames& names, const std::string& targetPath,
              const std::string& copiedRoot, int depth) {
        // After a stop the loops in CopyFolder and CopyFilesOut still run to their end; this check
        // is what keeps them from starting another entry.
        if (Stopped())
            return;
        // Comes before a name is given out, so an entry refused here uses up no name in the target
        // folder.
        if ((entry.type == ImageEntryType::File && entry.state == ImageEntryState::Unknown) ||
            (entry.type == ImageEntryType::Folder && !Browsable(entry))) {
            m_outcome.unknown.push_back(imagePath);
            return;
        }
        bool changed = false;
        std::string name = names.Give(entry.name, changed);
        if (entry.type == ImageEntryType::File && m_options.markDamagedNames &&
            entry.state == ImageEntryState::Damaged) {
            // The marked name is recorded as well, since it differs from the one Give recorded:
            // "photo.jpg" is written as "photo (damaged).jpg".
            name = BeforeExtension(name, DamagedMark(m_options.damagedWord));
            names.Take(name);
        }
        switch (entry.type) {
        case ImageEntryType::Folder:
            CopyFolder(volume, entry, imagePath, folder, names, name, targetPath, copiedRoot,
                       depth);
            return;
        case ImageEntryType::File:
            // PlaceFile takes name by reference and may number it, so it has to run before
            // CopyFile, which creates the file under the name settled on.
            if (PlaceFile(folder, names, name, targetPath))
                CopyFile(volume, entry, imagePath, folder, name, targetPath);
            break;
        case ImageEntryType::Link:
            CopyLink(volume, entry, imagePath, folder, names, name, targetPath, copiedRoot);
            break;
        case ImageEntryType::Other:
            return;
        }
        // Not listed after a stop, as the file may then have been removed again.
        if (changed && !Stopped())
            m_outcome.renamed.emplace_back(imagePath, Joined(targetPath, name));
    }

    std::int64_t FilesTotal() const { return m_filesTotal; }
    std::int64_t BytesTotal() const { return m_bytesTotal; }

private:
    // The flags live in the outcome, so what ends the walk is also what the caller is told.
    bool Stopped() const { return m_outcome.cancelled || m_outcome.targetUnwritable; }

    void CopyFolder(std::size_t volume, const ImageEntry& entry, const std::string& imagePath,
                    TargetFolder& parent, TargetNames& parentNames, std::string name,
                    const std::string& targetPath, const std::string& copiedRoot, int depth) {
        // A folder met twice (a hard-linked folder, a loop) is copied once.
        switch (m_copied.Enter(volume, entry.address, depth)) {
        case FolderVisits::Visit::Now:
            break;
        case FolderVisits::Visit::Again:
            m_outcome.foldersMetAgain.push_back(imagePath);
            return;
        case FolderVisits::Visit::TooDeep:
            m_outcome.failed.push_back(imagePath);
            return;
        }
        // Listed before anything is made in the target, so that a folder that cannot be read
        // leaves no empty one behind.
        const auto entries = m_image.List(volume, entry.address);
        if (!entries) {
            m_outcome.failed.push_back(imagePath);
            return;
        }
        std::unique_ptr<TargetFolder> folder = parent.Folder(name);
        // Keeps the name first tried, since the loop below changes name and the report needs both
        // the link met and the folder written instead. Whether a link is there must be asked
        // before that change too.
        const std::string wanted = name;
        const bool linkThere = !folder && parent.IsLink(name);
        // A file of that name is there already: the folder goes beside it.
        for (int number = 2; !folder && parent.Has(name); ++number) {
            name = BeforeExtension(name, " (" + std::to_string(number) + ")");
            parentNames.Take(name);
            folder = parent.Folder(name);
        }
        // The loop ends without a folder only when nothing of that name exists, so it is not the
        // name that stands in the way but the target that cannot be written.
        if (!folder) {
            m_outcome.targetUnwritable = true;
            return;
        }
        const std::string inside = Joined(targetPath, name);
        if (linkThere)
            m_outcome.linksInTarget.emplace_back(Joined(targetPath, wanted), inside);
        // Names have to differ only within one folder, so each folder starts a record of its own.
        TargetNames names;
        for (const ImageEntry& inner : *entries)
            if (Wanted(inner, entry))
                Copy(volume, inner, Joined(imagePath, inner.name), *folder, names, inside,
                     copiedRoot, depth + 1);
        // Last, since writing its files changed it.
        if (entry.modified != 0)
            parent.SetModified(name, entry.modified, entry.modifiedNanoseconds);
    }

    // Makes room for a file of this name where the target has one already, as the host says.
    // False when the file is not to be written.
    bool PlaceFile(TargetFolder& folder, TargetNames& names, std::string& name,
                   const std::string& targetPath) {
        if (!folder.Has(name))
            return true;
        // The host is given the path relative to the target, so "/docs/a.txt" becomes
        // "docs/a.txt".
        const std::string path = Joined(targetPath, name).substr(1);
        // An answer given for all is used again without asking. Otherwise Skip is only a starting
        // value that AskExisting replaces.
        CopyOutHost::Existing answer = m_sameForAll.value_or(CopyOutHost::Existing::Skip);
        if (!m_sameForAll) {
            bool forAll = false;
            answer = m_host.AskExisting(path, forAll);
            if (forAll)
                m_sameForAll = answer;
        }
        switch (answer) {
        case CopyOutHost::Existing::Replace:
            if (folder.RemoveFile(name))
                return true;
            [[fallthrough]]; // a folder of that name is never replaced by a file
        case CopyOutHost::Existing::KeepBoth: {
            const std::string base = name;
            // Each try starts from the unnumbered base: if "a.txt" and "a (2).txt" exist, the next
            // is "a (3).txt". The result is recorded so that a later entry of this folder does not
            // get it too.
            for (int number = 2; folder.Has(name); ++number)
                name = BeforeExtension(base, " (" + std::to_string(number) + ")");
            names.Take(name);
            return true;
        }
        case CopyOutHost::Existing::Skip:
            break;
        }
        m_outcome.skipped.push_back(path);
        return false;
    }

    void CopyFile(std::size_t volume, const ImageEntry& entry, const std::string& imagePath,
                  TargetFolder& folder, const std::string& name, const std::string& targetPath) {
        const UniqueFd file(folder.CreateFile(name));
        if (!file.Valid()) {
            m_outcome.targetUnwritable = true;
            return;
        }
        // A false result from ReadContent does not say why it stopped. This flag and the outcome's
        // cancelled tell a failed write and a cancelled run from content that the image could not
        // give.
        bool writeFailed = false;
        std::vector<ByteRange> lost;
        const bool read = m_image.ReadContent(
            volume, entry.address,
            [&](std::span<const std::byte> piece) {
                if (!WriteAll(file.Get(), piece)) {
                    writeFailed = true;
                    return false;
                }
                // Runs on across files, so the host sees one total for the whole run. Its file
                // count, raised only after a file ends, tells how many were finished before this
                // one.
                m_bytesDone += static_cast<std::int64_t>(piece.size());
                if (!m_host.Progress(m_bytesDone, m_bytesTotal, m_filesDone, m_filesTotal)) {
                    m_outcome.cancelled = true;
                    return false;
                }
                return true;
            },
            lost);
        // Files that failed count here too, since their turn is over; filesCopied counts only
        // those that were written to the end.
        ++m_filesDone;
        const std::string path = Joined(targetPath, name);
        if (!read) {
            // A half file is never left behind: it would pass for the whole one.
            folder.RemoveFile(name);
            // Of the three causes only the last, content that could not be read, lets the copying
            // go on with the next entry.
            if (m_outcome.cancelled)
                m_outcome.removedPartial = path;
            else if (writeFailed)
                m_outcome.targetUnwritable = true;
            else
                m_outcome.failed.push_back(imagePath);
            return;
        }
        // A file whose modified is 0 keeps the time at which it was written.
        if (entry.modified != 0)
            folder.SetModified(name, entry.modified, entry.modifiedNanoseconds);
        ++m_outcome.filesCopied;
        m_outcome.bytesCopied += entry.size;
        // A damaged file counts as copied; the ranges ReadContent put into lost go into the report
        // with it.
        if (entry.state == ImageEntryState::Damaged)
            m_outcome.damaged.push_back({path, entry.bytesLost, lost});
    }

    // Makes the link only when its destination, worked out inside the image, lies in what the user
    // chose. With copiedRoot /home, a link in /home/a to "../b" leads to /home/b and is written,
    // while "../../etc" leads to /etc and is listed as skipped. The target's text is written as it
    // stands, which works because absolute targets have been refused and the folder structure is
    // copied along.
    void CopyLink(std::size_t volume, const ImageEntry& entry, const std::string& imagePath,
                  TargetFolder& folder, TargetNames& names, std::string& name,
                  const std::string& targetPath, const std::string& copiedRoot) {
        const std::optional<std::string> target = m_image.LinkTarget(volume, entry.address);
        // "/a/link" gives "/a", and "/link" gives an empty string, which LinkDestination splits
        // into no parts and so takes for the root.
        const std::string folderPath = imagePath.substr(0, imagePath.rfind('/'));
        const std::optional<std::string> destination =
            target ? LinkDestination(folderPath, *target) : std::nullopt;
        if (!destination || !Within(*destination, copiedRoot)) {
            // A link whose target could not be read is listed too, with "?" in its place.
            m_outcome.linksSkipped.push_back(imagePath + " -> " + target.value_or("?"));
            return;
        }
        // A link the host chose to skip is no fault of the target, so only a failing MakeLink
        // stops the copying.
        if (PlaceFile(folder, names, name, targetPath) && !folder.MakeLink(name, *target))
            m_outcome.targetUnwritable = true;
    }

    ImageFiles& m_image;
    const CopyOutOptions& m_options;
    CopyOutHost& m_host;
    CopyOutOutcome& m_outcome;
    FolderVisits m_counted;
    FolderVisits m_copied;
    std::optional<CopyOutHost::Existing> m_sameForAll;
    std::int64_t m_filesTotal = 0;
    std::int64_t m_bytesTotal = 0;
    std::int64_t m_filesDone = 0;
    std::int64_t m_bytesDone = 0;
};

// Puts the damaged files first, then one line starting with "#" for each other entry. Image paths
// keep their leading slash, while paths in the target lose it, being relative to the target
// folder.
std::string ReportText(const CopyOutOutcome& outcome, const std::string& header) {
    std::string text = header + "\n" + DamagedFileLines(outcome.damaged);
    for (const std::string& path : outcome.unknown)
        text += "# not copied, where its content lies is lost: " + PrintableName(path) + "\n";
    for (const auto& [from, to] : outcome.renamed)
        text += "# renamed: " + PrintableName(from) + " -> " + PrintableName(to.substr(1)) + "\n";
    for (const std::string& link : outcome.linksSkipped)
        text += "# link not copied: " + PrintableName(link) + "\n";
    for (const std::string& path : outcome.foldersMetAgain)
        text += "# folder met again (a loop or a hard link), copied once: " + PrintableName(path) +
                "\n";
    for (const auto& [link, folder] : outcome.linksInTarget)
        text += "# a link in the target, not followed: " + PrintableName(link.substr(1)) +
                "; the folder was written as " + PrintableName(folder.substr(1)) + "\n";
    return text;
}

// The entry reached from folder by parts: names in use tried before deleted ones of the same
// name, and the last entry deleted or not as asked (when asked).
std::optional<ImageEntry> FindBelow(ImageFiles& image, std::size_t volume, const ImageEntry& folder,
                                    std::span<const std::string> parts,
                                    std::optional<bool> deleted) {
    // The path is used up, so folder is itself the entry asked for and may just as well be a file.
    if (parts.empty())
        return !deleted || folder.deleted == *deleted ? std::optional(folder) : std::nullopt;
    if (!Browsable(folder))
        return std::nullopt;
    const auto entries = image.List(volume, folder.address);
    if (!entries)
        return std::nullopt;
    // A match that leads nowhere does not end the search: if the first "a" holds no "b", the next
    // "a" is tried for "/a/b". Which of the two comes first rests on the order List gives.
    for (const ImageEntry& inner : *entries)
        if (inner.name == parts.front())
            if (auto found = FindBelow(image, volume, inner, parts.subspan(1), deleted))
                return found;
    return std::nullopt;
}

} // namespace

std::optional<ImageEntry> FindEntry(ImageFiles& image, std::size_t volume, const std::string& path,
                                    std::optional<bool> deleted) {
    // The index is tested before it is used, and only a volume that was read has a root to start
    // from.
    if (volume >= image.Volumes().size() || image.Volumes()[volume].state != VolumeState::Read)
        return std::nullopt;
    ImageEntry root;
    root.type = ImageEntryType::Folder;
    root.address = image.RootOf(volume);
    const std::vector<std::string> parts = Components(path);
    // The root is listed in no folder, so the wish for a deleted entry or one in use is dropped
    // for it; "/" is found whichever was asked.
    return FindBelow(image, volume, root, parts, parts.empty() ? std::nullopt : deleted);
}

CopyOutOutcome CopyFilesOut(ImageFiles& image, const std::vector<CopySelection>& selections,
                            const std::string& targetPath, const CopyOutOptions& options,
                            CopyOutHost& host) {
    CopyOutOutcome outcome;
    const std::unique_ptr<TargetFolder> target = TargetFolder::OpenOrMake(targetPath);
    if (!target) {
        outcome.targetUnwritable = true;
        return outcome;
    }
    Copier copier(image, options, host, outcome);
    std::vector<std::pair<CopySelection, ImageEntry>> found;
    for (const CopySelection& selection : selections) {
        if (const auto entry =
                FindEntry(image, selection.volume, selection.path, selection.deleted)) {
            found.emplace_back(selection, *entry);
            copier.Count(selection.volume, *entry, 0);
        } else {
            outcome.notFound.push_back(selection.path);
        }
    }
    TargetNames rootNames;
    // Reserves the report's name, so that a file of the same name in the image does not end up
    // where the report is written.
    rootNames.Take(DamagedFilesName);
    // Selections going into the same folder share one record of names; with a record for each, two
    // files of one name could not be told apart from a file that was there before the run.
    std::map<std::string, std::pair<std::unique_ptr<TargetFolder>, TargetNames>> intoFolders;
    for (const auto& [selection, entry] : found) {
        TargetFolder* folder = target.get();
        TargetNames* names = &rootNames;
        const std::string into = selection.into.empty() ? "" : "/" + selection.into;
        if (!selection.into.empty()) {
            auto& [made, madeNames] = intoFolders[selection.into];
            if (!made)
                made = target->Folder(selection.into);
            // Leaves the loop rather than the function, so that what was copied before still gets
            // its report.
            if (!made) {
                outcome.targetUnwritable = true;
                break;
            }
            folder = made.get();
            names = &madeNames;
        }
        if (Components(selection.path).empty()) {
            // A whole volume: its root's entries straight into the folder.
            const auto entries = image.List(selection.volume, entry.address);
            // The root itself is never entered by the Copier, so its entries start at depth 1.
            // With "/" as copiedRoot their links may point anywhere in the volume.
            for (const ImageEntry& inner : entries.value_or(std::vector<ImageEntry>{}))
                if (copier.Wanted(inner, entry))
                    copier.Copy(selection.volume, inner, Joined("/", inner.name), *folder, *names,
                                into, "/", 1);
        } else {
            // The selection is its own copiedRoot, so its links are measured against it alone and
            // not against what other selections copy.
            copier.Copy(selection.volume, entry, selection.path, *folder, *names, into,
                        selection.path, 0);
        }
    }
    // Tests just the lists that ReportText writes out. Skipped, failed and missing entries bring
    // about no report by themselves; the caller finds them in the outcome.
    if (!outcome.damaged.empty() || !outcome.unknown.empty() || !outcome.renamed.empty() ||
        !outcome.linksSkipped.empty() || !outcome.foldersMetAgain.empty() ||
        !outcome.linksInTarget.empty())
        outcome.reportPath =
            WriteDamagedFilesFile(*target, ReportText(outcome, options.reportHeader));
    return outcome;
}
