#include "filesystems/DamageList.h"

#include "filesystems/PrintableName.h"

#include <string_view>

namespace {

std::string Number(std::int64_t value) {
    return value < 0 ? "?" : std::to_string(value);
}

std::string Place(const DamageReport& report, const DamagedEntry& entry) {
    switch (entry.kind) {
    case EntryKind::File:
        return EntryPath(report, entry);
    case EntryKind::Directory:
        return "folder " + EntryPath(report, entry);
    case EntryKind::SystemFile:
        return "system-file " + EntryPath(report, entry);
    case EntryKind::MetadataBlocks:
        return "tables " + Number(entry.offset);
    case EntryKind::PartitionTable:
        return "partition-table " + Number(entry.offset);
    }
    return {};
}

void AppendLines(std::string& text, const DamageReport& report,
                 const std::vector<DamagedEntry>& entries) {
    for (const DamagedEntry& entry : entries) {
        text += Number(entry.bytesLost) + '\t' + Number(entry.size) + '\t' + Place(report, entry) +
                '\n';
    }
}

} // namespace

std::string EntryPath(const DamageReport& report, const DamagedEntry& entry) {
    if (entry.path.empty())
        return {};
    const auto volume = static_cast<std::size_t>(entry.volume);
    const bool partition = entry.volume >= 0 && volume < report.volumes.size() &&
                           report.volumes[volume].partition != 0;
    const std::string prefix = partition ? std::to_string(entry.volume + 1) + ":" : "";
    return prefix + PrintableName(entry.path);
}

std::string DamageListText(const DamageReport& report) {
    std::string text;
    AppendLines(text, report, report.files);
    AppendLines(text, report, report.structures);
    return text;
}
