/*
 * Builds the outcome as a list of sentences in a fixed order: the destination, the bytes left
 * unread if there are any, then the losses. Each text is fetched by its id through words.text,
 * with names escaped and figures formatted beforehand. The losses end in one of three ways:
 * nothing lost, files named from the damage check, or a byte count with its percentage when no
 * file can be named.
 */
#include "filesystems/RescueSummary.h"

#include "engine/StringIds.h"
#include "filesystems/PrintableName.h"
#include "platform/NumberFormat.h"

namespace {

constexpr int SentenceCopiedTo = 317;     // "Copied to %1%."
constexpr int SentenceEverything = 318;   // "Everything was copied."
constexpr int SentenceDamagedFiles = 319; // "Files that lost bytes: %1%."
constexpr int PatternDamagedFile = 320;   // "%1% (%2% of %3%)"
constexpr int SentenceNoFileHit = 321;    // "No file lost any of them."
constexpr int SentenceRestUnread = 324;   // "The rest of the source, %1%, was left unread."
constexpr int PatternMoreFiles = 327;     // "and %1% more"

// Named in the sentence; the rest are counted.
constexpr std::size_t FilesNamed = 5;

std::string Bytes(std::int64_t bytes, const SummaryWords& words) {
    // A negative count is no size that could be shown, so it becomes a question mark instead of a
    // formatted number.
    return bytes < 0 ? "?" : FormatBytes(static_cast<double>(bytes), words.byteUnits);
}

std::string FileName(const std::string& path) {
    // Only the part after the last slash is shown: "docs/a.txt" gives "a.txt", and a path without
    // a slash is kept whole.
    const std::size_t slash = path.rfind('/');
    return PrintableName(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string DamagedFilesSentence(const std::vector<DamagedEntry>& files,
                                 const SummaryWords& words) {
    std::string list;
    for (std::size_t i = 0; i < files.size() && i < FilesNamed; ++i) {
        if (!list.empty())
            list += ", ";
        list += words.text(PatternDamagedFile, FileName(files[i].path),
                           Bytes(files[i].bytesLost, words), Bytes(files[i].size, words));
    }
    // With 7 damaged files, five are named and 7 - 5 = 2 are counted, so the list closes with the
    // text for 2 more.
    if (files.size() > FilesNamed)
        list += ", " + words.text(PatternMoreFiles,
                                  FormatCount(static_cast<std::int64_t>(files.size() - FilesNamed)),
                                  "", "");
    return words.text(SentenceDamagedFiles, list, "", "");
}

} // namespace

std::vector<std::string> RescueSummary(const RescueOutcome& outcome,
                                       const DamagedFilesOfImage* damage,
                                       const SummaryWords& words) {
    std::vector<std::string> sentences = {
        words.text(SentenceCopiedTo, PrintableName(outcome.destination), "", "")};
    if (outcome.leftUnread > 0)
        sentences.push_back(
            words.text(SentenceRestUnread, Bytes(outcome.leftUnread, words), "", ""));
    if (outcome.lostBytes == 0) {
        // Zero lost bytes is not enough to claim that everything was copied: when a part was left
        // unread, the sentence above already says so.
        if (outcome.leftUnread == 0)
            sentences.push_back(words.text(SentenceEverything, "", "", ""));
        return sentences;
    }
    std::vector<DamagedEntry> files;
    // A check that ended with a problem is treated like no check at all, so its list is not used.
    if (damage != nullptr && damage->problemId == 0) {
        for (const DamagedEntry& entry : damage->report.files) {
            if (entry.kind == EntryKind::File)
                files.push_back(entry);
        }
    }
    if (!files.empty()) {
        sentences.push_back(DamagedFilesSentence(files, words));
        return sentences;
    }
    const double share = outcome.sourceLength > 0 ? static_cast<double>(outcome.lostBytes) /
                                                        static_cast<double>(outcome.sourceLength)
                                                  : 0.0;
    sentences.push_back(
        words.text(StringId::BytesLost, FormatCount(outcome.lostBytes), FormatPercent(share), ""));
    // A missing or failed check proves nothing about the files, so this is said only after a check
    // without a problem whose report rules damage out.
    if (damage != nullptr && damage->problemId == 0 && !MayHaveDamage(damage->report))
        sentences.push_back(words.text(SentenceNoFileHit, "", "", ""));
    return sentences;
}
